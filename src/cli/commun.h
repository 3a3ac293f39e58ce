// Pieces every part of atelier-cli shares: exit statuses and messages.
#pragma once

#include <string>

#include "traitement/messages.h"

// Exit statuses: 0 success, 1 a file (or a picture in a batch) failed, 2 a
// usage error found before any file was touched.
constexpr int SORTIE_FICHIER = 1;
constexpr int SORTIE_USAGE = 2;

inline constexpr const char* PROGRAMME = "atelier-cli";

// Prints "atelier-cli: MESSAGE" on standard error and returns 'statut', so
// that a failure reads `return erreur(SORTIE_USAGE, ...)`.
int erreur(int statut, const std::string& message);

// Prints "atelier-cli: warning: MESSAGE" on standard error, unless --quiet
// (cli_silence) asked for errors only.
void avertir(const std::string& message);
void cli_silence(bool silencieux);
bool cli_silencieux();

