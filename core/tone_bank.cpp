/*
 * Lets the user hear the tones of a file one after another, then keep one or go back.
 * ToneListening copies the current tone, its file state and the undo flag when it is constructed,
 * so it has to exist before the first audition. Auditions swap tones in, take makes the one in
 * place a lasting change, and restore writes the copies back. BankSession drives this by list
 * index and ignores an index past the end.
 */
#include "core/tone_bank.h"

#include "core/file_io.h"
#include "core/program.h"
#include "core/sysex.h"
#include "core/tone.h"

namespace kw {

bool Read_Tone_Bank(Program& p, const std::string& path, ToneBank& bank) {
    Bytes data;
    if (!readToneFile(p, path, data))
        return false;
    // From here on the bank is overwritten: after a false result it may hold the new path with an
    // empty list.
    bank.path = path;
    bank.tones = listToneMessages(data.data(), data.size());
    if (bank.tones.empty()) {
        reportNoTone(p);
        return false;
    }
    return true;
}

std::string bankSlotName(size_t index, size_t count) {
    if ((count != 32 && count != 64) || index >= count)
        return {};
    const char name[] = {char('A' + index / 64), char('1' + index % 64 / 8), char('1' + index % 8),
                         0};
    return name;
}

std::string bankToneName(const ToneMessage& tone) {
    return toneNameFromRecord(tone.tone);
}

ToneListening::ToneListening(Program& p)
    : p_(p), earlierTone_(p.tone.ToneData()), earlierPatch_(p.tone.PatchData()),
      earlierSaved_(p.tone.ToneSaved()), earlierFileName_(p.toneFile.ToneFileName),
      earlierOpened_(p.toneFile.OpenedToneFile), earlierSaveOffered_(p.toneFile.SaveOffered),
      earlierUndo_(p.undo.UndoAvailable) {}

void ToneListening::audition(long key, const ToneRecord& tone, const PatchValues* patch) {
    // Keys must not be negative, as -1 means that no audition is in place. Repeating the key in
    // place sends nothing.
    if (inPlace_ == key)
        return;
    // Built on the earlier patch, not the current one, so values of the tone heard before do not
    // carry over.
    putToneInPlace(p_, tone, patch ? withPatchValues(earlierPatch_, *patch) : earlierPatch_);
    inPlace_ = key;
    if (p_.settings.Autosend == 1)
        Send_Tone(p_);
}

void ToneListening::take(long key, const ToneRecord& tone, const PatchValues* patch,
                         const std::string& changeName) {
    audition(key, tone, patch);
    // The tone listened to stays: one step of the history, under the name
    // given.
    if (!changeName.empty())
        p_.tone.nameNextChange(changeName);
    p_.windows.PanelLoading = true;
    // The tone is replaced by itself: the bytes stay the same, but observers are told of a change
    // of kind Kept under the new name, patchReplaced included.
    p_.tone.replace(p_.tone.ToneData(), p_.tone.PatchData());
    p_.windows.PanelLoading = false;
    p_.toneFile.ToneFileName.clear();
    p_.tone.markSaved(false);
    p_.toneFile.OpenedToneFile.clear();
    p_.toneFile.SaveOffered = true;
}

void ToneListening::restore() {
    // take leaves its key set, so a restore after it brings the earlier tone back too.
    if (inPlace_ < 0)
        return;
    putToneInPlace(p_, earlierTone_, earlierPatch_);
    inPlace_ = -1;
    // A save from the bank named and saved the tone listened to, not this one.
    p_.toneFile.ToneFileName = earlierFileName_;
    p_.tone.markSaved(earlierSaved_);
    p_.toneFile.OpenedToneFile = earlierOpened_;
    p_.toneFile.SaveOffered = earlierSaveOffered_;
    p_.undo.UndoAvailable = earlierUndo_;
    if (p_.settings.Autosend == 1)
        Send_Tone(p_);
}

BankSession::BankSession(Program& p, ToneBank bank) : bank_(std::move(bank)), listening_(p) {}

void BankSession::audition(size_t index) {
    if (index >= bank_.tones.size())
        return;
    const ToneMessage& t = bank_.tones[index];
    listening_.audition(long(index), t.tone, t.hasPatch ? &t.patch : nullptr);
}

void BankSession::take(size_t index) {
    if (index >= bank_.tones.size())
        return;
    const ToneMessage& t = bank_.tones[index];
    const std::string slot = bankSlotName(index, bank_.tones.size());
    // A file of 50 tones has no slot names, so its index 4 is named by position, as 5.
    listening_.take(long(index), t.tone, t.hasPatch ? &t.patch : nullptr,
                    "Taken from " + displayUpper(fileNamePart(bank_.path)) + " " +
                        (slot.empty() ? std::to_string(index + 1) : slot));
}

} // namespace kw
