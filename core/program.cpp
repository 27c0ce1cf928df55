/*
 * Gets a new program's system-exclusive heads built during its construction.
 */
#include "core/program.h"

#include "core/sysex.h"
#include "core/tone.h"

namespace kw {

Program::Program() {
    Build_SysEx_Heads(*this);
}

} // namespace kw
