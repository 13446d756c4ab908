// The address of a document on the maker's file server: the settings' "fileServerURL" (the
// local stand-in cloud by default) followed by the document's path. Plain http is used only for
// a server on this machine (127.0.0.1, localhost, [::1]); any other host is reached over https.
#pragma once
#include <string>
#include <string_view>

namespace remote_config {

std::string fileServerURL(std::string_view path);

// `url` with "http://" turned into "https://" unless its host is on this machine.
std::string secureServerURL(std::string_view url);

}  // namespace remote_config
