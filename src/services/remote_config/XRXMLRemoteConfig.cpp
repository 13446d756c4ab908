/*
 * Builds a JSON object from an XML document in one pass of the expat parser. Start tags push an
 * element on a stack, text gathers in the top one, and each end tag pops its element and files the
 * value under its parent; the last pop leaves the root. A Reader on the caller's stack carries
 * this state through the callbacks, so it has to outlive the parse.
 */
#include "services/remote_config/XRXMLRemoteConfig.h"

#include <expat.h>

#include <vector>

#include "platform/core/log.h"

namespace {

// One element being read: its children so far and its text.
struct Open {
    std::string name;
    platform::Json children = platform::Json::object();
    std::string text;
    bool hasChildren = false;
};

struct Reader {
    XML_Parser parser = nullptr;
    std::vector<Open> stack;
    platform::Json root;
    bool refused = false;
};

void onStart(void* data, const XML_Char* name, const XML_Char**) {
    Open element;
    element.name = name;
    static_cast<Reader*>(data)->stack.push_back(std::move(element));
}

void onText(void* data, const XML_Char* text, int length) {
    auto* reader = static_cast<Reader*>(data);
    // Expat may deliver one element's text in several pieces, so each is appended.
    if (!reader->stack.empty()) reader->stack.back().text.append(text, static_cast<size_t>(length));
}

void onEnd(void* data, const XML_Char*) {
    auto* reader = static_cast<Reader*>(data);
    Open done = std::move(reader->stack.back());
    reader->stack.pop_back();
    // Text beside child elements is dropped, and an empty element becomes an empty text.
    platform::Json value = done.hasChildren ? std::move(done.children) : platform::Json(std::move(done.text));
    if (reader->stack.empty()) {
        reader->root = std::move(value);
        return;
    }
    Open& parent = reader->stack.back();
    parent.hasChildren = true;
    auto existing = parent.children.find(done.name);
    if (existing == parent.children.end()) {
        parent.children[done.name] = std::move(value);
    } else {
        // A finished value is an object or a text, so an array here is always a gathered list: two
        // elements b holding 1 and 2 give "1" first, then ["1", "2"].
        if (!existing->is_array()) *existing = platform::Json::array({std::move(*existing)});
        existing->push_back(std::move(value));
    }
}

// Documents that declare entities are refused: nothing from the network expands into more.
void onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                         const XML_Char*, const XML_Char*) {
    auto* reader = static_cast<Reader*>(data);
    reader->refused = true;
    XML_StopParser(reader->parser, XML_FALSE);
}

}  // namespace

std::optional<platform::Json> XRXMLRemoteConfig::parseDownloadedData(const std::string& data) {
    Reader reader;
    reader.parser = XML_ParserCreate("UTF-8");
    if (reader.parser == nullptr) return std::nullopt;
    XML_SetUserData(reader.parser, &reader);
    XML_SetElementHandler(reader.parser, onStart, onEnd);
    XML_SetCharacterDataHandler(reader.parser, onText);
    XML_SetEntityDeclHandler(reader.parser, onEntityDeclaration);
    const bool parsed = XML_Parse(reader.parser, data.data(), static_cast<int>(data.size()), XML_TRUE) == XML_STATUS_OK;
    if (!parsed || reader.refused) {
        // The log line comes before the free because the error code is read from the parser.
        platform::logf("Parse error: %s", reader.refused ? "the document declares entities"
                                                        : XML_ErrorString(XML_GetErrorCode(reader.parser)));
        XML_ParserFree(reader.parser);
        return std::nullopt;
    }
    XML_ParserFree(reader.parser);
    if (!reader.root.is_object()) return platform::Json::object();
    return reader.root;
}
