// Seams: process-wide functions that a host or a test can replace (the fatal
// message box, a clock, a resource lookup), each with a default that null
// restores. One rule for all of them, so every setter answers the function it
// replaced and a test can put it back.
#pragma once

// Installs replacement into slot (null installs fallback) and returns what
// the slot held before.
template <typename Function>
Function Seam_Install(Function& slot, Function replacement, Function fallback)
{
    Function previous = slot;
    slot = replacement ? replacement : fallback;
    return previous;
}
