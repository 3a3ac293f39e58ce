/*
 * Wraps a filter run, and an undo or redo, in the bookkeeping the window needs. The settings text
 * left by commande_reglages_suivants waits in a static string until the next Commande takes it.
 * The constructor then has the history keep the output before the filter writes, and the
 * destructor closes that step, lets the recipes follow and updates title, status bar and menus.
 * rejouer does the matching work for one history step in either direction. Both work on
 * G_presentation, and without it there is no history or display to update.
 */
#include "fenetre/commande.h"

#include "fenetre/etat.h"
#include "fenetre/historique.h"
#include "fenetre/legende.h"
#include "fenetre/presentation.h"
#include "fenetre/pyramide.h"
#include "fenetre/recette.h"
#include "fenetre/statut.h"
#include "fenetre/vue.h"

namespace {

// Compares pointers, not contents. The null test keeps a missing output from matching a picture
// slot that is itself empty; 0 means neither picture.
int numero_sortie(const Presentation* p, GdkPixbuf* sortie) {
    if (sortie != nullptr && sortie == p->pixbuf1.get()) return 1;
    if (sortie != nullptr && sortie == p->pixbuf2.get()) return 2;
    return 0;
}

// Replays one step of the history into the outputs; says what it did, or
// that there was nothing to do.
bool rejouer(int (*pas)(Historique*, GdkPixbuf* const[2]), bool annuler) {
    Presentation* p = G_presentation;
    if (p == nullptr || p->historique == nullptr) return false;
    // Name and step number are read before the replay, because the replay moves the history and
    // the next step would then be another one.
    const std::string nom =
        annuler ? historique_nom_annuler(p->historique) : historique_nom_retablir(p->historique);
    GdkPixbuf* const sorties[2] = {p->pixbuf1.get(), p->pixbuf2.get()};
    const NumeroPas numero =
        annuler ? historique_prochain_annuler(p->historique) : historique_prochain_retablir(p->historique);
    int n = 0;
    {
        // Both outputs are claimed, since only the return value of pas tells which one was
        // written. The block ends the claim before anything is redrawn.
        const EcriturePixels e1(sorties[0]), e2(sorties[1]);
        n = pas(p->historique, sorties);
    }
    if (n != 0) (annuler ? recette_annulee : recette_retablie)(n, numero);
    // The recipes keep what the history keeps (a step it could not move is gone).
    recette_suivre(p->historique);
    if (n == 0) {
        statut_message(p->statut, annuler ? "Rien à annuler" : "Rien à rétablir");
        fenetre_menus_changes(p);
        return false;
    }
    gtk_widget_queue_draw(GTK_WIDGET(n == 1 ? p->image1 : p->image2));
    // The pane names what made the picture it shows now: the last step of
    // its recipe.
    const Recette& r = recette_de(n);
    // With steps left in the recipe, the last one names the picture. With none left, undoing a
    // step named "Pastel" shows "Pastel annulé", and an unnamed one just "annulé".
    const std::string legende = !r.etapes.empty() ? legende_etape(r.etapes.back().filtre, r.etapes.back().mots)
                                : annuler         ? (nom.empty() ? "annulé" : nom + " annulé")
                                                  : nom;
    vue_contenu_change(p->vue, n, legende);
    statut_message(p->statut, std::string(annuler ? "Annulé" : "Rétabli") + " : " +
                                  (nom.empty() ? "" : nom + ", ") + "image " + std::to_string(n));
    statut_actualiser(p->statut);
    // The preview starts again from the pictures; the menus follow the history.
    fenetre_images_changees(p);
    return true;
}

std::string& reglages_suivants() {
    static std::string r;
    return r;
}

}  // namespace

void commande_reglages_suivants(const std::string& reglages) { reglages_suivants() = reglages; }

Commande::Commande(const char* nom, GdkPixbuf* sortie) : nom_(nom), reglages_(std::move(reglages_suivants())) {
    // A moved-from string has unspecified content, so it is emptied explicitly; otherwise a later
    // command without settings could show these.
    reglages_suivants().clear();
    // Taken before the history looks at the output, and released only when the members are
    // destroyed, after the destructor's body.
    ecriture_ = std::make_unique<EcriturePixels>(sortie);
    Presentation* p = G_presentation;
    if (p == nullptr) return;
    if (p->historique != nullptr) {
        const int n = numero_sortie(p, sortie);
        numero_ = n;
        // An output that is neither picture is not offered to the history, and garde_ stays true
        // so that no memory warning is shown for it.
        garde_ = n == 0 || historique_avant_filtre(p->historique, n, sortie, nom_);
        pas_possibles_ = n == 0 ? HISTORIQUE_PAS : historique_pas_possibles(p->historique, sortie);
    }
    occupation_ = std::make_unique<Occupation>(p, nom_ + " en cours…");
}

Commande::~Commande() {
    Presentation* p = G_presentation;
    // No occupation_ means the constructor found no presentation and stopped early, so there is no
    // step to close.
    if (p == nullptr || !occupation_) return;
    if (p->historique != nullptr) {
        historique_apres_filtre(p->historique, !echouee_);
        recette_suivre(p->historique);
    }
    // Read before reset, which destroys the object that measures the time.
    const double ms = occupation_->ms();
    occupation_.reset();
    if (!echouee_) vue_contenu_change(p->vue, numero_, reglages_.empty() ? nom_ : nom_ + " — " + reglages_);
    if (echouee_)
        statut_message(p->statut, nom_ + " : échec, image inchangée");
    else
        statut_message(p->statut, nom_ + " : " + texte_duree(ms) +
                                      (!garde_ ? " (mémoire insuffisante pour pouvoir l'annuler)"
                                       : pas_possibles_ == 1
                                           ? " (image très grande : une seule étape peut être annulée)"
                                       : pas_possibles_ < HISTORIQUE_PAS
                                           ? " (image très grande : " + std::to_string(pas_possibles_) +
                                                 " étapes seulement peuvent être annulées)"
                                           : ""));
    statut_actualiser(p->statut);
    // The output holds the committed result: a preview of it steps aside.
    fenetre_images_changees(p);
}

bool commande_annuler() { return rejouer(historique_annuler, true); }
bool commande_retablir() { return rejouer(historique_retablir, false); }
