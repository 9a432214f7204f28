// Helpers shared by the store tests: a temporary folder and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace storetest {

using Bytes = std::vector<std::uint8_t>;

// TempDir makes a fresh, uniquely named folder under the system temp directory and removes it with
// all its contents when destroyed.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vell-test-XXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX in place, so the pattern is kept in a writable
        // string and then taken as the path.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::string &name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline Bytes readFile(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    // Reads every byte until end of stream, which the default-constructed iterator stands for; a
    // file that cannot be opened yields an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path &p, const Bytes &b)
{
    // trunc makes the file hold exactly the given bytes even if it was longer before.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Characters that are not hex digits, such as blanks, are skipped, so "0D 00" and "0D00" give the
// same bytes. An odd trailing digit is dropped.
inline Bytes hex(const std::string &text)
{
    Bytes out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits.push_back(c);
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline Bytes toBytes(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

// Files in a folder whose names start with prefix.
inline std::vector<std::filesystem::path> filesStartingWith(const std::filesystem::path &dir, const std::string &prefix)
{
    std::vector<std::filesystem::path> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

}  // namespace storetest
