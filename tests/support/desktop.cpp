#include "support/desktop.h"

#include <cstdint>
#include <filesystem>

#include "host/dos/traces_text.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
        }
    }
    return crc ^ 0xFFFFFFFFU;
}

std::string BigEndian(std::uint32_t v) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        s += static_cast<char>(static_cast<unsigned char>(v >> shift));
    }
    return s;
}

std::string Chunk(const std::string& type, const std::string& data) {
    return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
           BigEndian(Crc32(type + data));
}

}  // namespace

const char* const kThumbnailFolders[5] = {"normal", "large", "x-large", "xx-large",
                                          "fail/gnome-thumbnail-factory"};

std::string MakePng(const std::vector<std::pair<std::string, std::string>>& texts, bool itxt) {
    std::string png = "\x89PNG\r\n\x1a\n";
    // One pixel, 8 bits of red, green, blue and alpha.
    png += Chunk("IHDR", BigEndian(1) + BigEndian(1) + std::string("\x08\x06\x00\x00\x00", 5));
    for (const auto& [keyword, text] : texts) {
        png += itxt ? Chunk("iTXt", keyword + std::string("\0\0\0\0\0", 5) + text)
                    : Chunk("tEXt", keyword + std::string(1, '\0') + text);
    }
    // The scan line (filter 0 and the pixel), in one stored deflate block.
    const std::string raw("\x00\x20\x40\x60\xff", 5);
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521U;
        b = (b + a) % 65521U;
    }
    const std::string zlib =
        std::string("\x78\x01\x01\x05\x00\xfa\xff", 7) + raw + BigEndian((b << 16) | a);
    png += Chunk("IDAT", zlib);
    png += Chunk("IEND", "");
    return png;
}

std::string ThumbnailOf(const std::string& uri) {
    return MakePng({{"Thumb::URI", uri}, {"Thumb::MTime", "1798675200"}, {"Software", "test"}});
}

std::string UriOf(const std::string& absolutePath) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char c : absolutePath) {
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += c;
        } else {
            uri += '%';
            uri += hex[u >> 4];
            uri += hex[u & 15U];
        }
    }
    return uri;
}

std::string PlaceThumbnail(const std::string& cacheHome, const std::string& folder,
                           const std::string& uri, const std::string& png) {
    const std::string dir = cacheHome + "/thumbnails/" + folder;
    MakeDir(dir);
    std::string path = dir + "/" + host::core::Md5Hex(uri) + ".png";
    WriteFile(path, png);
    return path;
}

std::string XbelBookmark(const std::string& href, const std::string& mime,
                         const std::string& application) {
    return "  <bookmark href=\"" + href +
           "\" added=\"2026-12-30T09:12:01.123456Z\" modified=\"2026-12-30T09:12:01.123460Z\" "
           "visited=\"2026-12-30T09:12:01.123457Z\">\n"
           "    <info>\n"
           "      <metadata owner=\"http://freedesktop.org\">\n"
           "        <mime:mime-type type=\"" +
           mime +
           "\"/>\n"
           "        <bookmark:applications>\n"
           "          <bookmark:application name=\"" +
           application + "\" exec=\"&apos;" + application +
           " %u&apos;\" modified=\"2026-12-30T09:12:01.123458Z\" count=\"1\"/>\n"
           "        </bookmark:applications>\n"
           "      </metadata>\n"
           "    </info>\n"
           "  </bookmark>\n";
}

std::string Xbel(const std::vector<std::string>& bookmarks) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xbel version=\"1.0\"\n"
        "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
        "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
        ">\n";
    for (const std::string& bookmark : bookmarks) {
        text += bookmark;
    }
    return text + "</xbel>";
}

std::map<std::string, std::string> TreeBytes(const std::string& dir) {
    std::map<std::string, std::string> tree;
    std::error_code error;
    if (!fs::exists(dir, error)) {
        return tree;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            tree[fs::relative(entry.path(), dir).string()] = ReadFile(entry.path().string());
        }
    }
    return tree;
}

}  // namespace testsupport
