// JSON objects written on one line each, for the receipt.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace companion {

// `bytes` as a JSON string, quotes included. Quotes, backslashes and
// control characters are escaped; a byte that is not part of well-formed
// UTF-8 becomes U+FFFD, so that any name makes valid JSON.
std::string JsonString(std::string_view bytes);

// An object whose members keep the order they were first set in; setting a
// member again changes its value in place.
class JsonObject {
public:
    JsonObject& Text(const std::string& key, std::string_view value);
    JsonObject& Bool(const std::string& key, bool value);
    JsonObject& Number(const std::string& key, long long value);
    JsonObject& Null(const std::string& key);
    // An object or other value already in JSON.
    JsonObject& Raw(const std::string& key, std::string json);
    // Sets each member of `other`, in its order.
    JsonObject& Merge(const JsonObject& other);
    bool Has(const std::string& key) const;
    // The object on one line, without a line end.
    std::string Encode() const;

private:
    JsonObject& Put(const std::string& key, std::string json);
    std::vector<std::pair<std::string, std::string>> members_;  // key, value as JSON
};

}  // namespace companion
