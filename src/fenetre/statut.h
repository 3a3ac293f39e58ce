// The main window's status bar: the picture's size, the zoom, the pixel
// under the pointer, and one message line (what runs, what a filter took,
// where a picture was saved). And the busy state shown while a long
// operation runs inside a handler.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

struct Presentation;
struct Statut;

// Builds the bar at the bottom of the main window.
Statut* statut_creer(Presentation* p);
void statut_detruire(Statut* s);

// Sets the message line (null 's' does nothing).
void statut_message(Statut* s, const std::string& message);
// Reads the size, zoom and pointed pixel again.
void statut_actualiser(Statut* s);

// What the bar shows, part by part.
std::string statut_texte_message(const Statut* s);
std::string statut_texte_taille(const Statut* s);
std::string statut_texte_zoom(const Statut* s);
std::string statut_texte_pixel(const Statut* s);
// The comparison shown and, for the difference, its measures; empty
// without a comparison.
std::string statut_texte_comparaison(const Statut* s);

// While it lives: the busy cursor on the main and the command windows and
// 'quoi' on the message line, both drawn at once (the work runs inside the
// handler, so the windows do not repaint meanwhile). The cursor goes back
// at the end; the message stays until the caller sets another.
class Occupation {
public:
    Occupation(Presentation* p, const std::string& quoi);
    ~Occupation();
    Occupation(const Occupation&) = delete;
    Occupation& operator=(const Occupation&) = delete;
    // Milliseconds since the start.
    double ms() const;

private:
    Presentation* p_;
    gint64 debut_;
};

// Duration as the bar shows it: "123 ms".
std::string texte_duree(double ms);

// A count as French readers group it: 1234567 as "1 234 567".
std::string texte_milliers(std::uint64_t n);
