#pragma once
#include <cstddef>
#include <string>

// Objects the FAudio engines of this process hold right now (every block
// FACT allocated and has not freed): cues, sounds, waves and banks. A long
// run of played cues must leave this where it started.
long xactLiveObjects();

// Why the engine last refused a bank ("not a sound bank: ..."), and forgets
// it; empty when it refused none since the last call. The refusal also goes
// to standard error as it happens.
std::string xactTakeRefusal();
