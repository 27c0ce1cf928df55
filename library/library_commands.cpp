/*
 * Stores the editor's current tone, either over the library entry it was taken from or as an entry
 * of its own, inside the store's begin and commit. Replacing is tried only for an edited tone
 * without a file name; a No, a vanished entry or a missing prompter leads on to adding. Each
 * outcome but Cancelled is also told through tell, which does nothing without a prompter, so
 * callers should go by the returned value.
 */
#include "library/library_commands.h"

#include "core/program.h"
#include "core/prompter.h"
#include "core/tone.h"
#include "library/library_import.h"

namespace kw {

namespace {

void tell(Program& p, const std::string& text, Icon icon = Icon::Information) {
    if (p.services.prompter)
        p.services.prompter->show(text, icon);
}

} // namespace

AddedTone Menu_Library_AddTone(Program& p, LibraryStore& store,
                               const std::optional<LibraryTaken>& taken) {
    const ToneRecord& tone = p.tone.ToneData();
    const PatchRecord& patch = p.tone.PatchData();
    const std::string name = p.tone.ToneNameText();
    // Compares the contents, so an edit that was turned back to the values taken does not count as
    // one.
    const bool edited =
        taken && p.toneFile.ToneFileName.empty() && (taken->tone != tone || taken->patch != patch);
    if (edited && p.services.prompter) {
        const auto entry = store.entry(taken->id);
        // The entry may have been deleted since the tone was taken; then nothing is asked and the
        // tone is added.
        if (entry) {
            const Answer a = p.services.prompter->message(
                "Replace the library entry " + toneNameFromRecord(entry->tone) +
                    " with the edited tone? No adds it as a new entry.",
                {}, Icon::Question, Buttons::YesNoCancel);
            if (a == Answer::Cancel)
                return AddedTone::Cancelled;
            if (a == Answer::Yes) {
                if (store.replaceTone(taken->id, tone, patch)) {
                    tell(p, "Replaced the library entry with " + name + ".");
                    return AddedTone::Replaced;
                }
                tell(p,
                     "The library has this sound already as another entry, or could not be "
                     "written: " +
                         store.lastError(),
                     Icon::Warning);
                return AddedTone::Failed;
            }
        }
    }
    LibrarySource src;
    src.tone = tone;
    src.hasPatch = true;
    std::copy_n(patch.begin(), PatchParams, src.patch.begin());
    src.file = p.toneFile.ToneFileName;
    if (!store.begin()) {
        tell(p,
             store.busy() ? "The library is busy: another program is writing to it."
                          : "The library could not be written: " + store.lastError(),
             Icon::Warning);
        return AddedTone::Failed;
    }
    int64_t id = 0;
    const auto stored = store.store(src, suggestCategory(name), &id);
    // A failed store skips the commit, and the rollback below ends the transaction in both cases.
    if (stored == LibraryStore::Stored::Failed || !store.commit()) {
        // Read before rollback, which works on the same store and could change the error text.
        const std::string error = store.lastError();
        store.rollback();
        tell(p, "The library could not be written: " + error, Icon::Warning);
        return AddedTone::Failed;
    }
    if (stored == LibraryStore::Stored::Existing) {
        // Tells the existing entry's name, which may differ from the editor's; the latter stands
        // in if the entry can't be read.
        const auto entry = store.entry(id);
        tell(p, "The library has this sound already, as " +
                    (entry ? toneNameFromRecord(entry->tone) : name) + ".");
        return AddedTone::AlreadyThere;
    }
    tell(p, "Added " + (name.empty() ? std::string("the tone") : name) + " to the library.");
    return AddedTone::New;
}

} // namespace kw
