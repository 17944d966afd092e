// The registered parts of the per-instruction path, the two the engine
// brings first.
#include "stepparts.h"

#include "profile.h"
#include "record.h"

#include <algorithm>
#include <cstring>

namespace {

bool TimelineArmed() { return TimelineOn; }
bool ProfileArmedAlone() { return ProfileOn; }
// With the profile on, its Ran counts coverage too.
bool CoverageArmedAlone() { return CoverageOn && !ProfileOn; }
bool TraceArmed() { return TraceLogOn; }

} // namespace

// The timeline notes a change of BUS, P1, P2 or INT after the instruction
// that made it; only port writes change them (INT is the host's, and a host
// part runs every instruction on its own).
std::vector<TStepPart> StepParts = {
    {"timeline", TimelineArmed, nullptr, TimelineAfterStep, true},
    {"profile", ProfileArmedAlone, nullptr, nullptr, false, 0, nullptr, 0, ProfileRan},
    {"coverage", CoverageArmedAlone, nullptr, nullptr, false, 0, nullptr, 0, ProfileRan, CoverageGuard},
    {"trace log", TraceArmed, TraceLogBefore, TraceLogAfterStep},
};

void RegisterStepPart(const TStepPart& part)
{
    UnregisterStepPart(part.Name);
    StepParts.push_back(part);
}

void UnregisterStepPart(const char* name)
{
    std::erase_if(StepParts, [&](const TStepPart& p) { return std::strcmp(p.Name, name) == 0; });
}
