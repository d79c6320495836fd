// adb's calls, each under the users' limit: after one call was ended at its
// limit, adb does not answer, and no further call runs.
#pragma once

#include "system/calls/calls.hpp"

namespace adb {

using sys::End;
using sys::Outcome;
using sys::Query;
using sys::succeeded;

// Whether any call so far was ended at its limit.
bool call_was_ended();

Outcome run_command(const char* line);
// A command whose output is passed on to the console as it comes, and noted:
// wrote says whether it wrote anything on its standard output.
Outcome run_passed_on(const char* line, bool& wrote);
void open_query(const char* line, Query& query);
Outcome close_query(Query& query);

}  // namespace adb
