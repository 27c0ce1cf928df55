// Library > Add Tone: the editor's tone stored in the library. A tone taken
// from the library and edited since can replace its entry or be added as a
// new one (asked).
#pragma once

#include <optional>
#include <string>

#include "library/library_store.h"

namespace kw {

struct Program;

// The entry a tone was last taken from, and the tone as it was taken.
struct LibraryTaken {
    int64_t id = 0;
    ToneRecord tone{};
    PatchRecord patch{};
};

// What Add Tone did.
enum class AddedTone { New, AlreadyThere, Replaced, Cancelled, Failed };

// Stores the current tone with its patch (its name as the panel shows it,
// source the tone's file or none). With `taken` set, the tone still has no
// file of its own and it was edited since: "Replace the library entry NAME
// with the edited tone?" (Yes replaces it, No adds a new entry). Says what
// it did through the prompter.
AddedTone Menu_Library_AddTone(Program& p, LibraryStore& store,
                               const std::optional<LibraryTaken>& taken);

} // namespace kw
