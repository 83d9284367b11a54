#pragma once

// The map file's rows of the function being compiled: its parameters and
// auto locals, each at the offset the code addresses it by, and its
// register variables at the static places that hold them.
namespace tsw {

// Once the frame is laid out: every parameter, auto local and register
// variable of the local table, in declaration order, reported under
// "function:name".
void ReportLocalSymbolsToMap();

} // namespace tsw
