#include "companion/json.h"

namespace companion {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t SequenceLength(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string JsonString(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            const std::size_t length = SequenceLength(bytes.substr(i));
            if (length == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(bytes.substr(i, length));
                i += length;
            }
            continue;
        }
        ++i;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u00";
                    out += kDigits[c >> 4];
                    out += kDigits[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

JsonObject& JsonObject::Put(const std::string& key, std::string json) {
    for (auto& member : members_) {
        if (member.first == key) {
            member.second = std::move(json);
            return *this;
        }
    }
    members_.emplace_back(key, std::move(json));
    return *this;
}

JsonObject& JsonObject::Text(const std::string& key, std::string_view value) {
    return Put(key, JsonString(value));
}
JsonObject& JsonObject::Bool(const std::string& key, bool value) {
    return Put(key, value ? "true" : "false");
}
JsonObject& JsonObject::Number(const std::string& key, long long value) {
    return Put(key, std::to_string(value));
}
JsonObject& JsonObject::Null(const std::string& key) { return Put(key, "null"); }
JsonObject& JsonObject::Raw(const std::string& key, std::string json) {
    return Put(key, std::move(json));
}

JsonObject& JsonObject::Merge(const JsonObject& other) {
    for (const auto& member : other.members_) {
        Put(member.first, member.second);
    }
    return *this;
}

bool JsonObject::Has(const std::string& key) const {
    for (const auto& member : members_) {
        if (member.first == key) {
            return true;
        }
    }
    return false;
}

std::string JsonObject::Encode() const {
    std::string out = "{";
    for (const auto& member : members_) {
        if (out.size() > 1) {
            out += ",";
        }
        out += JsonString(member.first) + ":" + member.second;
    }
    return out + "}";
}

}  // namespace companion
