#pragma once
// For a test that needs the files beside the program (the companion libraries) to be other than
// the build's: runs the calling test again, alone, in a copy of this test program in a temporary
// folder of its own, beside which the test may then put, remove or replace files.
//
//   if (!NaPastaPropria({"zlt02.so"})) return;
//   ... the test, in the copy ...
//
// The copy gets the named files from beside this program and nothing else. In the copy this
// answers true and the test goes on there; in this program it answers false once the copy has run,
// with the copy's failures (and its output) reported as this test's.
#include <string>
#include <vector>

bool NaPastaPropria(const std::vector<std::string>& Levar = {});
