/*
 * Parses numbers and query parameters out of text, makes MD5 names and writes files for the ad
 * code. The functions are independent, except that both parsers share Trim and CreateFile goes
 * through CreateFolder. Bad input and failed file operations come back as the default, an empty
 * string or false, and the file system calls take an error_code so that they report instead of
 * throwing. The one state kept between calls is the random generator.
 */
#include "ads/ad_utils.h"

#include <openssl/evp.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "foundation/kx_log.h"

namespace KX {

namespace {

// Only narrows the view, so the result still points into the caller's text.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

int AdUtils::ParserInt(std::string_view text, int defaultValue) {
    text = Trim(text);
    // from_chars accepts a minus sign but no plus, so "+5" would give the default without this.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text: "12abc" stops at "a" and gives the default, and
    // "2147483648" fails through ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return defaultValue;
    return value;
}

double AdUtils::ParserDouble(std::string_view text, double defaultValue) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan" as numbers, hence the check for a finite value.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return defaultValue;
    return value;
}

int AdUtils::GetRandomInt(int max) {
    if (max <= 0) return 0;
    static std::mt19937 generator{std::random_device{}()};
    // Both bounds are inclusive: max 3 draws 0, 1 or 2.
    return std::uniform_int_distribution<int>(0, max - 1)(generator);
}

std::string AdUtils::GetUrlParameter(std::string_view url, std::string_view name) {
    const size_t question = url.find('?');
    if (question == std::string_view::npos) return "";
    std::string_view query = url.substr(question + 1);
    // The fragment goes first, or "?id=a#top" would give "a#top".
    const size_t fragment = query.find('#');
    if (fragment != std::string_view::npos) query = query.substr(0, fragment);
    std::string found;
    while (true) {
        const size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        const size_t eq = item.find('=');
        // The second find drops items with two "=", so "id=a=b" is ignored. The loop runs on after
        // a match: "?id=1&id=2" gives "2". Values are returned as written, with no
        // percent-decoding.
        if (eq != std::string_view::npos && item.find('=', eq + 1) == std::string_view::npos &&
            item.substr(0, eq) == name)
            found = std::string(item.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return found;
}

std::string AdUtils::Md5Sum(std::string_view text) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
        KXLog::Error("[KX.AdUtils] MD5 digest failed");
        return "";
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0xaf becomes "af" and the 16 bytes become 32 characters.
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0f]);
    }
    return out;
}

bool AdUtils::IsFileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool AdUtils::CreateFolder(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    // The result is judged by ec, because create_directories also returns false when there was
    // nothing to create.
    std::filesystem::create_directories(path, ec);
    if (ec) KXLog::Warning("[KX.AdUtils] cannot create folder {}: {}", path, ec.message());
    return !ec;
}

bool AdUtils::CreateFile(const std::string& path, std::string_view bytes) {
    const size_t slash = path.rfind('/');
    // Paths such as "name" or "/name" have no folder to create and skip this step.
    if (slash != std::string::npos && slash > 0 && !CreateFolder(path.substr(0, slash)))
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // stream state tested below.
    out.close();
    if (!out) KXLog::Warning("[KX.AdUtils] cannot write {}", path);
    return static_cast<bool>(out);
}

}  // namespace KX
