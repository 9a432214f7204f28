// qalmor-box: inspect and edit box files from the command line.
//
//   qalmor-box dump DIR NAME          one JSON object {"key": K, "value": V} per key, in key order
//   qalmor-box verify DIR NAME        frame counts and the offset of any damage; exit 0 only when undamaged
//   qalmor-box get DIR NAME KEY       the value under the text key KEY, as JSON
//   qalmor-box put DIR NAME KEY JSON  stores JSON under KEY (objects become maps, integers stay integers)
//   qalmor-box delete DIR NAME KEY    deletes KEY
//   qalmor-box compact DIR NAME       rewrites the box with its current frames only
//   qalmor-box salvage DIR NAME       puts back the intact frames of the box's kept-aside damaged bytes
//
// dump and verify only read the box file; they never take the lock, cut or rewrite anything.
// get, put, delete, compact and salvage open the box as the program does (recovery included) and
// take its lock, so they refuse a box that a running program holds.
//
// Exit status: 0 success, 1 failure or damage, 2 wrong usage, 3 the box is held by another
// process, 4 the key is not in the box (get).
#include "store/boxfile.h"
#include "store/boxformat.h"
#include "boxjson.h"
#include "store/boxsalvage.h"
#include "store/boxscanner.h"
#include "store/framecodec.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

enum Exit { kOk = 0, kFailed = 1, kUsage = 2, kHeld = 3, kNoKey = 4 };

using boxtool::BoxJson;

int usage()
{
    std::cerr << "usage: qalmor-box dump DIR NAME\n"
                 "       qalmor-box verify DIR NAME\n"
                 "       qalmor-box get DIR NAME KEY\n"
                 "       qalmor-box put DIR NAME KEY JSON\n"
                 "       qalmor-box delete DIR NAME KEY\n"
                 "       qalmor-box compact DIR NAME\n"
                 "       qalmor-box salvage DIR NAME\n";
    return kUsage;
}

int fail(const std::string &message, int code = kFailed)
{
    std::cerr << "qalmor-box: " << message << "\n";
    return code;
}

// ---- read-only commands ----

struct ReadOnlyBox {
    std::filesystem::path path;
    std::vector<std::uint8_t> bytes;
    vell::ScanResult scan;
};

// Reads the file that an open would use: the box file, or a lone compaction file.
bool readBox(const std::string &dir, const std::string &name, ReadOnlyBox &out, std::string &error)
{
    if (!vell::BoxFile::checkName(name, &error)) return false;
    out.path = vell::BoxFile::boxFilePath(dir, name);
    if (!std::filesystem::exists(out.path)) {
        const auto compaction = vell::BoxFile::compactionFilePath(dir, name);
        if (!std::filesystem::exists(compaction)) {
            error = "There is no box \"" + name + "\" in \"" + dir + "\".";
            return false;
        }
        out.path = compaction;
    }
    std::ifstream in(out.path, std::ios::binary);
    if (!in) {
        error = "Cannot read \"" + out.path.string() + "\".";
        return false;
    }
    out.bytes.assign(std::istreambuf_iterator<char>(in), {});
    out.scan = vell::BoxScanner::scan(out.bytes.data(), out.bytes.size());
    return true;
}

std::string undecodableMessage(const ReadOnlyBox &box)
{
    return "The box file \"" + box.path.string() + "\" has a frame at offset " + std::to_string(box.scan.stopOffset) +
           " whose checksum is correct but whose content cannot be read (" + box.scan.reason + ").";
}

int dump(const std::string &dir, const std::string &name)
{
    ReadOnlyBox box;
    std::string error;
    if (!readBox(dir, name, box, error)) return fail(error);
    if (box.scan.stop == vell::ScanResult::Stop::Undecodable) return fail(undecodableMessage(box));
    if (box.scan.stop == vell::ScanResult::Stop::Damaged)
        std::cerr << "qalmor-box: the box file is damaged at offset " << box.scan.stopOffset << " (" << box.scan.reason
                  << "); showing the frames before it.\n";

    std::vector<std::pair<vell::Key, vell::FrameSlot>> entries;
    entries.reserve(box.scan.index.size());
    box.scan.index.forEach([&](const vell::FrameSlot &slot) {
        entries.emplace_back(vell::FrameIndex::keyOf(box.bytes.data(), slot), slot);
    });
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return vell::KeyLess{}(a.first, b.first); });
    std::string line;
    for (const auto &[key, slot] : entries) {
        const vell::Value value = vell::FrameCodec::decodeValue(box.bytes.data(), slot);
        line = "{\"key\": " + BoxJson::write(key) + ", \"value\": " + BoxJson::write(value) + "}\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return kOk;
}

int verify(const std::string &dir, const std::string &name)
{
    ReadOnlyBox box;
    std::string error;
    if (!readBox(dir, name, box, error)) return fail(error);
    const bool damaged = box.scan.stop != vell::ScanResult::Stop::End;
    std::string out = "{\"frames\": " + std::to_string(box.scan.frames) +
                      ", \"superseded\": " + std::to_string(box.scan.superseded()) +
                      ", \"keys\": " + std::to_string(box.scan.index.size()) +
                      ", \"bytes\": " + std::to_string(box.bytes.size()) + ", \"damageOffset\": ";
    if (damaged) {
        out += std::to_string(box.scan.stopOffset) + ", \"damage\": " + BoxJson::write(vell::Value::text(box.scan.reason)) +
               ", \"undecodable\": " + (box.scan.stop == vell::ScanResult::Stop::Undecodable ? "true" : "false");
    } else {
        out += "null";
    }
    out += "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return damaged ? kFailed : kOk;
}

// ---- commands that open the box ----

std::unique_ptr<vell::BoxFile> openLocked(const std::string &dir, const std::string &name, int &code)
{
    std::string error;
    vell::BoxFile::OpenFailure failure = vell::BoxFile::OpenFailure::None;
    auto box = vell::BoxFile::open(dir, name, &error, &failure);
    if (!box) {
        code = fail(error, failure == vell::BoxFile::OpenFailure::HeldElsewhere ? kHeld : kFailed);
        return nullptr;
    }
    if (box->recovery().happened)
        std::cerr << "qalmor-box: the box file was damaged at offset " << box->recovery().offset << " ("
                  << box->recovery().reason << "); the " << box->recovery().droppedBytes << " bytes from there on were moved to \""
                  << box->recovery().keptAside.string() << "\".\n";
    return box;
}

int get(const std::string &dir, const std::string &name, const std::string &key)
{
    int code = kOk;
    auto box = openLocked(dir, name, code);
    if (!box) return code;
    const auto value = box->get(vell::Key::text(key));
    if (!value) return fail("The box \"" + box->name() + "\" has no key \"" + key + "\".", kNoKey);
    std::cout << BoxJson::write(*value) << "\n";
    return kOk;
}

int put(const std::string &dir, const std::string &name, const std::string &key, const std::string &json)
{
    vell::Value value;
    std::string error;
    if (!BoxJson::parse(json, value, &error)) return fail(error);
    int code = kOk;
    auto box = openLocked(dir, name, code);
    if (!box) return code;
    if (!box->put(vell::Key::text(key), value, &error)) return fail(error);
    return kOk;
}

int remove(const std::string &dir, const std::string &name, const std::string &key)
{
    int code = kOk;
    auto box = openLocked(dir, name, code);
    if (!box) return code;
    std::string error;
    if (!box->remove(vell::Key::text(key), &error)) return fail(error);
    return kOk;
}

int compact(const std::string &dir, const std::string &name)
{
    int code = kOk;
    auto box = openLocked(dir, name, code);
    if (!box) return code;
    const auto before = box->fileSize();
    std::string error;
    if (!box->compact(&error)) return fail(error);
    std::cout << "{\"bytesBefore\": " << before << ", \"bytesAfter\": " << box->fileSize() << "}\n";
    return kOk;
}

std::string jsonText(const std::string &text)
{
    return BoxJson::write(vell::Value::text(text));
}

std::string jsonKeys(const std::vector<vell::Key> &keys)
{
    std::string out = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) out += (i ? ", " : "") + BoxJson::write(keys[i]);
    return out + "]";
}

// One JSON object: the keys the salvage restored or deleted, and per kept-aside file
// the intact frames found and the byte ranges that could not be read.
std::string salvageReport(const vell::SalvageReport &report)
{
    std::string out = "{\"restored\": " + jsonKeys(report.restored) + ", \"deleted\": " + jsonKeys(report.deleted) +
                      ", \"unchanged\": " + std::to_string(report.unchanged) + ", \"keptAside\": [";
    for (std::size_t i = 0; i < report.files.size(); ++i) {
        const auto &file = report.files[i];
        out += std::string(i ? ", " : "") + "{\"file\": " + jsonText(file.path.string()) +
               ", \"movedTo\": " + jsonText(file.movedTo.string()) + ", \"bytes\": " + std::to_string(file.bytes) +
               ", \"frames\": " + std::to_string(file.frames) + ", \"unreadable\": [";
        for (std::size_t j = 0; j < file.unreadable.size(); ++j) {
            const auto &span = file.unreadable[j];
            out += std::string(j ? ", " : "") + "{\"offset\": " + std::to_string(span.offset) +
                   ", \"bytes\": " + std::to_string(span.length) + ", \"reason\": " + jsonText(span.reason) + "}";
        }
        out += "]}";
    }
    return out + "]}\n";
}

int salvage(const std::string &dir, const std::string &name)
{
    int code = kOk;
    auto box = openLocked(dir, name, code);
    if (!box) return code;
    vell::SalvageReport report;
    std::string error;
    const bool ok = vell::BoxSalvage::salvage(*box, report, &error);
    const std::string out = salvageReport(report);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!ok) return fail(error);
    if (report.files.empty())
        std::cerr << "qalmor-box: the box \"" << box->name() << "\" has no kept-aside damaged bytes.\n";
    else
        std::cerr << "qalmor-box: " << report.restored.size() << " keys restored, " << report.deleted.size()
                  << " deleted again, " << report.unreadableBytes() << " bytes could not be read.\n";
    return kOk;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 3) return usage();
    const std::string &command = args[0];
    const std::string &dir = args[1];
    const std::string &name = args[2];
    if (command == "dump" && args.size() == 3) return dump(dir, name);
    if (command == "verify" && args.size() == 3) return verify(dir, name);
    if (command == "get" && args.size() == 4) return get(dir, name, args[3]);
    if (command == "put" && args.size() == 5) return put(dir, name, args[3], args[4]);
    if (command == "delete" && args.size() == 4) return remove(dir, name, args[3]);
    if (command == "compact" && args.size() == 3) return compact(dir, name);
    if (command == "salvage" && args.size() == 3) return salvage(dir, name);
    return usage();
}
