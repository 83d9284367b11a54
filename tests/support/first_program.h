#pragma once

// The help's first program ("Using the IDE", your first program), as a user
// types it.
namespace tsw::testing {

inline constexpr const char *kHelpsFirstProgram = "int total;\n"
                                                  "\n"
                                                  "main()\n"
                                                  "{\n"
                                                  "  int i;\n"
                                                  "  for (i = 0; i < 10; i++)\n"
                                                  "    total = total + i;\n"
                                                  "}\n";

} // namespace tsw::testing
