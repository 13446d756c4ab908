/*
 * Builds the markup and links that the service's web pages are put together from, and fills in the
 * responses. page() wraps a body in a fixed head and style and sets the headers, and redirect() is
 * page() with a Location added. Names, values, titles and links are escaped or percent-encoded
 * here, but a body goes in as it stands, so whoever builds one must escape its text first.
 */
#include "social_html.h"

#include "common/cloud_text.h"
#include "platform/core/percent_encoding.h"

namespace cloud::html {

namespace {

// Sent inside each page, because the content policy below allows inline style but loads no style
// sheet from an address.
constexpr const char* kStyle =
    "body{font-family:sans-serif;max-width:34em;margin:2em auto;padding:0 1em;color:#223}"
    "h1{font-size:1.4em}ul{list-style:none;padding:0}li{margin:.3em 0}"
    "a.account,label.friend{display:flex;align-items:center;gap:.6em;padding:.3em;border-radius:.3em;"
    "text-decoration:none;color:inherit}a.account:hover{background:#eef}"
    "img.picture{width:2.2em;height:2.2em;border-radius:.3em}"
    ".post{border:1px solid #ccd;border-radius:.4em;padding:.8em;margin:1em 0}"
    ".problem{color:#a22}button{font-size:1em;padding:.4em 1.2em}a#cancel{margin-left:1em}";

void secureHeaders(Response& response) {
    // Pages of a sign-in service: never framed, never scripted, never cached, and their
    // addresses (which carry dialog tickets) never sent on as a referrer.
    response.setHeader("Content-Security-Policy",
                        "default-src 'none'; img-src 'self' http: https: data:; style-src 'unsafe-inline'");
    response.setHeader("X-Frame-Options", "DENY");
    response.setHeader("Referrer-Policy", "no-referrer");
    response.setHeader("Cache-Control", "no-store");
    response.setHeader("X-Content-Type-Options", "nosniff");
}

}  // namespace

// Has no leading question mark and is empty for no parameters. Encoding keeps an & or = inside a
// value from being read as a separator: "a&b" becomes "a%26b".
std::string query(const Parameters& parameters) {
    std::string out;
    for (const auto& [name, value] : parameters) {
        if (!out.empty()) out.push_back('&');
        out += platform::percentEncode(name) + "=" + platform::percentEncode(value);
    }
    return out;
}

// Both parts are escaped, so that a quote in a value cannot end the attribute early.
std::string hiddenFields(const Parameters& parameters) {
    std::string out;
    for (const auto& [name, value] : parameters)
        out += "<input type=\"hidden\" name=\"" + markupEscaped(name) + "\" value=\"" + markupEscaped(value) + "\">";
    return out;
}

void page(Response& response, int status, std::string_view title, std::string_view body) {
    std::string text = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width\"><title>";
    text += markupEscaped(title);
    text += "</title><style>";
    text += kStyle;
    text += "</style></head><body><h1>";
    text += markupEscaped(title);
    text += "</h1>\n";
    text += body;
    text += "\n</body></html>\n";
    response.status = status;
    secureHeaders(response);
    response.setContent(text, "text/html; charset=utf-8");
}

// page() sets the status and the headers first; Location is then added for browsers that follow it
// at once.
void redirect(Response& response, const std::string& link) {
    page(response, 302, "Back to the game",
         "<p>The game takes it from here: <a id=\"answer\" href=\"" + markupEscaped(link) + "\">return to Vantoro</a>.</p>");
    response.setHeader("Location", link);
}

}  // namespace cloud::html
