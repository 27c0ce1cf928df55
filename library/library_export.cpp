/*
 * Turns library entries into SysEx bytes in memory, then writes them with writeFileAtomically.
 * Both layouts share appendToneMessage: a single file adds the entry's patch, while a bank leaves
 * patches out and numbers the tones. The writers return an empty string for success.
 */
#include "library/library_export.h"

#include "core/file_io.h"
#include "core/tone.h"

namespace kw {

namespace {

void appendToneMessage(Bytes& out, const ToneRecord& tone) {
    out.insert(out.end(), {0xF0, 0x41, 0x35, 0x00, 0x21, 0x20, 0x01});
    out.insert(out.end(), tone.begin(), tone.end());
    out.push_back(0xF7);
}

} // namespace

Bytes singleToneFileBytes(const LibraryEntry& entry) {
    Bytes out;
    appendToneMessage(out, entry.tone);
    if (entry.hasPatch) {
        out.insert(out.end(), {0xF0, 0x41, 0x36, 0x00, 0x21, 0x30, 0x01});
        // Each value follows its parameter number: 0, value, 1, value and so on.
        for (int n = 0; n < PatchParams; ++n) {
            out.push_back(uint8_t(n));
            out.push_back(entry.patch[n]);
        }
        out.push_back(0xF7);
    }
    return out;
}

Bytes bankFileBytes(const std::vector<LibraryEntry>& entries) {
    Bytes out;
    for (size_t i = 0; i < entries.size(); ++i) {
        appendToneMessage(out, entries[i].tone);
        // The mask keeps the number a valid SysEx data byte; within exportBankFile's limit of 32
        // it changes nothing.
        out.insert(out.end(),
                   {0xF0, 0x41, 0x34, 0x00, 0x21, 0x20, 0x01, 0x00, uint8_t(i & 0x7F), 0x00, 0xF7});
    }
    return out;
}

// Stops at the first failure; files written before it stay and are listed in `written`.
std::string exportSingleFiles(const std::vector<LibraryEntry>& entries, const std::string& folder,
                              std::vector<std::string>* written) {
    for (const LibraryEntry& e : entries) {
        const std::string proposed = proposedToneFileName(toneNameFromRecord(e.tone));
        // Cuts a four-character extension: "Organ 1.syx" leaves "Organ 1", and if taken the next
        // try is "Organ 1 2.syx".
        const std::string stem = proposed.substr(0, proposed.size() - 4);
        std::string path = withTrailingSeparator(folder) + proposed;
        for (int n = 2; File_Exists(path); ++n)
            path = withTrailingSeparator(folder) + stem + " " + std::to_string(n) + ".syx";
        const FileResult r = writeFileAtomically(path, singleToneFileBytes(e));
        if (!r)
            return fileErrorText(r) + ": " + path;
        if (written)
            written->push_back(path);
    }
    return {};
}

std::string exportBankFile(const std::vector<LibraryEntry>& entries, const std::string& path) {
    if (entries.empty() || entries.size() > BankFileTones)
        return "A bank file holds 1 to 32 tones.";
    const FileResult r = writeFileAtomically(path, bankFileBytes(entries));
    return r ? std::string() : fileErrorText(r) + ": " + path;
}

} // namespace kw
