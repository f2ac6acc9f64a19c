#pragma once
// The program's start in a web page. The page hands over its address's choices as command-line
// options (?start=150 as --start 150), plus two of its own: --shot SECONDS holds the demo at
// that demo time on a virtual clock, for the page's tests, and --bench runs the scene benchmark
// instead of the demo. A mistake in them is shown on the page, which then offers the setup form.

#include "platform/host/run_host.h"

using PageBenchmark = void (*)();

int RunWebHost(int argc, char** argv, ProgramEntry entry, PageBenchmark benchmark);
