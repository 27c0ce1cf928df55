// Tone > Random and Edit > Undo: a random tone replaces the current one, and
// one Undo brings back the tone it replaced. Logic on the program object only.
#pragma once

namespace kw {

struct Program;

// Keeps the current tone and patch values as the undo copy and enables Undo.
void Save_Undo_Copy(Program& p);

// Replaces the tone with random values named "RANDOM", shows and sends it.
// Every Random keeps the tone it replaces, saved or not, so Undo always
// brings that tone back.
void Random_Tone(Program& p);

// Brings back the undo copy, shows it, disables Undo and sends the tone.
void Undo_Random(Program& p);

} // namespace kw
