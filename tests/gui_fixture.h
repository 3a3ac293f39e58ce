// Shared set-up of the window tests: the real interface file loaded from
// data/ (the working directory), handlers connected by name, the view and
// the controller built as the program builds them.
#pragma once

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenetre/callbacks.h"
#include "fenetre/controle.h"
#include "fenetre/donnees.h"
#include "fenetre/fermeture.h"
#include "fenetre/installation.h"
#include "fenetre/menus.h"
#include "fenetre/presentation.h"
#include "filtres/registre.h"
#include "test_util.h"

constexpr const char* INTERFACE_FILE = "gtk_image_example_2.24.glade";

inline std::string test_photo_path(const std::string& name) {
    return std::string(ATELIER_SOURCE_DIR) + "/tests/data/" + name;
}

// The filters whose descriptions give them a command in the command window,
// in the order of the listing.
inline std::vector<const char*> filtres_de_la_fenetre() {
    std::vector<const char*> noms;
    for (const FiltreRegistre& f : registre_filtres())
        if (f.page >= 0) noms.push_back(f.nom);
    return noms;
}

// Lets the toolkit handle everything pending (redraws, mapping).
inline void pump_events() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

class Atelier : public ::testing::Test {
protected:
    // Messages reported to the user during the test, instead of dialogs.
    static std::vector<std::string>& reports() {
        static std::vector<std::string> r;
        return r;
    }
    static void capture_report(const std::string& m) { reports().push_back(m); }
    // Questions asked before unsaved results are lost, instead of dialogs,
    // and the answer given to them.
    static std::vector<std::string>& questions() {
        static std::vector<std::string> q;
        return q;
    }
    static bool& answer() {
        static bool a = true;
        return a;
    }
    static bool capture_question(const std::string& q, const std::string& detail, const std::string&) {
        questions().push_back(q + " | " + detail);
        return answer();
    }

    // The question on closing, answered from answer(): close without saving
    // or cancel; a test wanting "Enregistrer…" sets save_on_close().
    static bool& save_on_close() {
        static bool s = false;
        return s;
    }
    static ReponseFermeture capture_fermeture(const std::string& q, const std::string& detail) {
        questions().push_back(q + " | " + detail);
        if (save_on_close()) return ReponseFermeture::Enregistrer;
        return answer() ? ReponseFermeture::SansEnregistrer : ReponseFermeture::Annuler;
    }

    void start(const std::string& picture) {
        reports().clear();
        builder_ = gtk_builder_new();
        GError* e = nullptr;
        // As the program finds it: from the working directory or its data.
        ASSERT_NE(gtk_builder_add_from_file(builder_, donnees_chemin(INTERFACE_FILE).c_str(), &e), 0u)
            << (e ? e->message : "");
        gtk_builder_connect_signals(builder_, nullptr);
        p_ = presentation_create(builder_, picture.c_str(), &e);
        ASSERT_NE(p_, nullptr) << picture << ": " << (e ? e->message : "");
        G_presentation = p_;
        fenetre_installer(p_, builder_);
        c_ = controle_create(p_);
        G_controle = c_;
        controle_set_rapport(capture_report);
        questions().clear();
        answer() = true;
        menus_set_question(capture_question);
        save_on_close() = false;
        fermeture_set_question(capture_fermeture);
    }

    void TearDown() override {
        if (p_ != nullptr) {
            // Destroying the main window must not try to leave a main loop
            // that is not running.
            if (p_->mainwindow != nullptr) {
                g_signal_handlers_disconnect_by_func(p_->mainwindow, reinterpret_cast<gpointer>(on_mainwindow_destroy),
                                                     nullptr);
                gtk_widget_destroy(GTK_WIDGET(p_->mainwindow));
            }
            gtk_widget_destroy(GTK_WIDGET(p_->commandwindow));
            gtk_widget_destroy(GTK_WIDGET(p_->informationwindow));
            gtk_widget_destroy(GTK_WIDGET(p_->aboutdialog));
        }
        controle_set_rapport(nullptr);
        menus_set_question(nullptr);
        fermeture_set_question(nullptr);
        controle_delete(c_);
        presentation_delete(p_);
        if (builder_ != nullptr) g_object_unref(builder_);
        G_presentation = nullptr;
        G_controle = nullptr;
        pump_events();
    }

    GObject* object(const char* id) { return gtk_builder_get_object(builder_, id); }
    void click(const char* button_id) {
        GObject* b = object(button_id);
        ASSERT_NE(b, nullptr) << button_id;
        gtk_button_clicked(GTK_BUTTON(b));
    }
    void set_active(gpointer toggle, bool on) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), on); }
    bool is_active(gpointer toggle) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle)); }

    GtkBuilder* builder_ = nullptr;
    Presentation* p_ = nullptr;
    Controle* c_ = nullptr;
};
