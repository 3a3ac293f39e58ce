// The manual page and the bash completion of atelier-cli, written from the
// registry and the tool's own option table, so that they name exactly the
// filters, options, ranges and kernels the program takes. The build makes
// both files with tools/make_cli_docs and installs them.
#pragma once

#include <string>

// atelier-cli.1, in roff (man 7 man).
std::string page_manuel();

// atelier.1, the window's page: how it starts, what it reads and writes,
// where the filters are, its environment.
std::string page_manuel_fenetre();

// docs/filters.md: every filter with its title, page and summary, and each
// option with its values, default and what the command window offers, from
// the filters' descriptions (Markdown). tools/make_cli_docs --filters FILE
// writes it; a test compares it with the committed file.
std::string documentation_filtres();

// The bash completion script: filter names at the start and after each
// chain separator, each filter's options and the common ones, the values
// of choices, kernel names (also inside comma-separated lists), formats,
// folders for --output-dir and --stages, files otherwise.
std::string completion_bash();
