#include "progression/ShopViewController.h"

// Stand-ins until the offers after levels land: nothing is scheduled, so the level end goes on
// to the bonus round or the interstitial.
bool ShopViewController::clearedFase(int, int, bool) { return false; }
bool ShopViewController::gameOverFase(int, int) { return false; }
void ShopViewController::ranOutOfFish() {}
