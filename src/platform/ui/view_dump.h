// A JSON description of view trees, for tests and debugging: each view's type, frame, outlet
// name, tag, hidden flag and text (labels, buttons, text fields), with its subviews.
#pragma once
#include <string>

namespace platform {

class View;
class Window;

std::string dumpViewTree(const View& view, int indent = 2);
// Every layer of the window, bottom first: {"layers": [...], "alerts": [{"title", "message", "buttons"}]}.
std::string dumpWindow(const Window& window, int indent = 2);

}  // namespace platform
