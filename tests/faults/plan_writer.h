// The store writer of the fault tests, as a function: writes the plan of
// plan.h into a profile store file through QORProfile and reports each
// completed step, one line each:
//   person P ID      person P of the plan is in the directory with identifier ID
//   record P K N     the Nth record (from 1) of kind K of person P is stored
// On a failure of the store it says the store's reason (a line on `fail`)
// and returns 1. With `hold` the store holds every change until one Commit()
// at the end: the steps are reported as they are held, then "committed" once
// Commit() returned True (0); a False Commit() returns 1 with the store's
// reason. The program fault_store_writer runs it in a process of its own;
// the in-process sweeps call it under a FaultFileSystem.
#pragma once

#include <functional>
#include <string>

namespace telvane::test::faults {

using Say = std::function<void(const std::string& line)>;

int WritePlan(const std::string& file, bool hold, const Say& report, const Say& fail);

}  // namespace telvane::test::faults
