// Pieces of the social service's web pages and links: queries, a whole page
// with the headers a sign-in page needs (no framing, no scripts, no referrer), and the redirect
// that hands an answer back to the game through a vantoro:// link.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "common/http_types.h"


namespace cloud::html {

using Parameters = std::vector<std::pair<std::string, std::string>>;

// "a=1&b=2", names and values percent-encoded, in the given order.
std::string query(const Parameters& parameters);
// <input type="hidden"> fields of the parameters.
std::string hiddenFields(const Parameters& parameters);

// Answers `status` with a whole page titled `title` around `body` (already HTML).
void page(Response& response, int status, std::string_view title, std::string_view body);
// Answers 302 to `link` (a vantoro:// link), with a page that shows it for a browser that stays.
void redirect(Response& response, const std::string& link);

}  // namespace cloud::html
