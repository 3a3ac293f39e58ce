// atelier --help and atelier --version: answered on standard output before
// the toolkit starts, so that they need no display.
#pragma once

// The exit status when argv asks for the help or the version alone
// (atelier --help, -h, --version), after printing it; -1 otherwise, and
// the program starts its windows.
int aide_fenetre(int argc, char** argv);
