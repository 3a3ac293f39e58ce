#include "traitement/lot.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <set>

#include "filtres/canny_images_etapes.h"
#include "filtres/fils.h"
#include "filtres/traces.h"
#include "image/chargement.h"
#include "image/ecriture.h"
#include "image/raisons.h"
#include "traitement/chaine.h"
#include "traitement/messages.h"
#include "traitement/photo.h"

namespace {

// --------------------------------------------------------------------------
// Planning.

// Extensions of every format GdkPixbuf reads, lower case, without the dot.
std::set<std::string> extensions_lisibles() {
    std::set<std::string> ext;
    GSList* formats = gdk_pixbuf_get_formats();
    for (GSList* f = formats; f; f = f->next) {
        gchar** liste = gdk_pixbuf_format_get_extensions(static_cast<GdkPixbufFormat*>(f->data));
        for (gchar** e = liste; e && *e; ++e) {
            gchar* bas = g_ascii_strdown(*e, -1);
            ext.insert(bas);
            g_free(bas);
        }
        g_strfreev(liste);
    }
    g_slist_free(formats);
    return ext;
}

std::string extension_de(const std::string& nom) {
    const std::size_t point = nom.find_last_of('.');
    if (point == std::string::npos || point == 0) return std::string();
    return nom.substr(point + 1);
}

std::string sans_extension(const std::string& nom) {
    const std::size_t point = nom.find_last_of('.');
    if (point == std::string::npos || point == 0) return nom;
    return nom.substr(0, point);
}

std::string nom_de_base(const std::string& chemin) {
    gchar* b = g_path_get_basename(chemin.c_str());
    std::string s = b;
    g_free(b);
    return s;
}

std::string joindre(const std::string& dossier, const std::string& nom) {
    gchar* c = g_build_filename(dossier.c_str(), nom.c_str(), nullptr);
    std::string s = c;
    g_free(c);
    return s;
}

// The pictures of a folder, by name; its hidden files and subfolders are
// left out.
std::vector<std::string> images_du_dossier(const std::string& dossier, const std::set<std::string>& lisibles,
                                           std::string* raison, std::string* raison_fr) {
    std::vector<std::string> noms;
    GError* e = nullptr;
    GDir* d = g_dir_open(dossier.c_str(), 0, &e);
    if (d == nullptr) {
        *raison = e ? e->message : "cannot be listed";
        *raison_fr = e ? raison_erreur_fr(e) : "impossible d'en lire la liste";
        g_clear_error(&e);
        return noms;
    }
    while (const gchar* n = g_dir_read_name(d)) {
        const std::string nom = n;
        if (nom[0] == '.') continue;
        gchar* ext = g_ascii_strdown(extension_de(nom).c_str(), -1);
        const bool image = lisibles.count(ext) != 0;
        g_free(ext);
        const std::string chemin = joindre(dossier, nom);
        if (image && !g_file_test(chemin.c_str(), G_FILE_TEST_IS_DIR)) noms.push_back(chemin);
    }
    g_dir_close(d);
    std::sort(noms.begin(), noms.end());
    if (noms.empty()) {
        *raison = "the folder holds no pictures";
        *raison_fr = "le dossier ne contient aucune image";
    }
    return noms;
}

// Where one input goes, or why it cannot.
void choisir_sortie(const Demande& c, Travail* t) {
    const Format* format = c.format;
    std::string extension;
    if (format != nullptr) {
        extension = format->extension;
    } else {
        format = format_de(t->entree);
        if (format == nullptr) {
            t->refus = "no output format for " + entre_guillemets(nom_de_base(t->entree)) +
                       " (supported: " + FORMATS_TEXTE + "; --format chooses one)";
            t->refus_fr = "Aucun format de sortie pour " + entre_guillemets_fr(nom_de_base(t->entree)) +
                          " (formats écrits : " + FORMATS_TEXTE + ")";
            return;
        }
        extension = extension_de(t->entree);
        extension.insert(extension.begin(), '.');
    }
    t->format = format;
    t->sortie = joindre(*c.dossier_sortie, sans_extension(nom_de_base(t->entree)) + extension);
}

}  // namespace

std::string prefixe_etapes(const Travail& t) { return nom_de_base(t.entree) + "."; }

guint64 memoire_estimee(const Travail& t, const Demande& c) {
    const guint64 par_pixel = 4 + 3 + (c.etapes.size() > 1 ? 3 : 0) + (c.reference ? 32 : 1);
    return t.octets + t.pixels * par_pixel + (guint64(16) << 20);
}

namespace {

// A number of kB from a "Name:   N kB" line of a /proc file, or 0.
guint64 ko_de(const char* fichier, const std::string& nom) {
    std::ifstream f(fichier);
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind(nom + ":", 0) == 0) return g_ascii_strtoull(ligne.c_str() + nom.size() + 1, nullptr, 10);
    return 0;
}

}  // namespace

guint64 memoire_du_lot(const Demande& c) {
    if (c.memoire) return c.memoire;
    guint64 libre = ko_de("/proc/meminfo", "MemAvailable") * 1024;
    if (libre == 0) libre = guint64(4) << 30;  // no /proc: a modest guess
    guint64 limite = libre / 4 * 3;
    rlimit r;
    if (getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY) {
        const guint64 pris = ko_de("/proc/self/status", "VmSize") * 1024;
        const guint64 reste = guint64(r.rlim_cur) > pris ? guint64(r.rlim_cur) - pris : 0;
        limite = std::min(limite, reste / 4 * 3);
    }
    return std::max<guint64>(limite, guint64(1) << 20);
}

bool planifier_lot(const Demande& c, std::vector<Travail>* travaux, std::string* message) {
    const std::set<std::string> lisibles = extensions_lisibles();
    std::vector<Travail> t;
    for (const std::string& entree : c.fichiers) {
        if (est_flux(entree)) {
            *message = "'-' (standard input) cannot be part of a batch; give files or folders";
            return false;
        }
        if (g_file_test(entree.c_str(), G_FILE_TEST_IS_DIR)) {
            std::string raison, raison_fr;
            const std::vector<std::string> images = images_du_dossier(entree, lisibles, &raison, &raison_fr);
            if (images.empty()) {
                Travail refus;
                refus.entree = entree;
                refus.refus = "cannot read folder " + entre_guillemets(entree) + ": " + raison;
                refus.refus_fr = "Impossible de lire le dossier " + entre_guillemets_fr(entree) + " : " + raison_fr;
                t.push_back(refus);
            }
            for (const std::string& i : images) {
                t.emplace_back();
                t.back().entree = i;
            }
        } else {
            t.emplace_back();
            t.back().entree = entree;
        }
    }
    // Every file the batch reads, refused or not, by what it designates
    // (links followed, hard links alike): none is ever written over.
    std::map<std::pair<dev_t, ino_t>, std::string> lues;
    for (const Travail& w : t) {
        GStatBuf s;
        if (g_stat(w.entree.c_str(), &s) == 0 && !S_ISDIR(s.st_mode)) lues.emplace(std::make_pair(s.st_dev, s.st_ino), w.entree);
    }
    auto ecrase_une_entree = [&](const std::string& chemin, std::string* entree) {
        GStatBuf s;
        if (g_stat(chemin.c_str(), &s) != 0) return false;
        const auto l = lues.find(std::make_pair(s.st_dev, s.st_ino));
        if (l == lues.end()) return false;
        *entree = l->second;
        return true;
    };
    // Outputs and stage pictures: one picture per name, never written
    // over an input, an existing output kept unless --overwrite. The plan is checked whole
    // before anything is written.
    std::map<std::string, std::string> prises;  // file written -> input
    for (Travail& w : t) {
        if (!w.refus.empty()) continue;
        choisir_sortie(c, &w);
        if (!w.refus.empty()) continue;
        std::vector<std::string> ecrits{w.sortie};
        if (c.etapes_canny)
            for (int i = 0; i < 3; ++i)
                ecrits.push_back(joindre(*c.etapes_canny, prefixe_etapes(w) + canny_nom_etape_png(i)));
        std::string entree;
        for (const std::string& e : ecrits) {
            // Without --overwrite an existing output is kept, never
            // written: only the stage pictures (always replaced) matter then.
            const bool remplace = c.remplacer || e != w.sortie;
            if (remplace && ecrase_une_entree(e, &entree)) {
                w.refus = entre_guillemets(w.entree) + " would write " + entre_guillemets(e) + ", which is the input " +
                          entre_guillemets(entree) + " of this batch; inputs are never written over";
                w.refus_fr = entre_guillemets_fr(w.entree) + " écrirait " + entre_guillemets_fr(e) +
                             ", qui est l'entrée " + entre_guillemets_fr(entree) +
                             " de ce lot ; une entrée n'est jamais remplacée";
                break;
            }
            const auto place = prises.find(e);
            if (place != prises.end()) {
                w.refus = entre_guillemets(w.entree) + " would write " + entre_guillemets(e) + " as " +
                          entre_guillemets(place->second) + " does";
                w.refus_fr = entre_guillemets_fr(w.entree) + " écrirait " + entre_guillemets_fr(e) + ", comme " +
                             entre_guillemets_fr(place->second);
                break;
            }
        }
        if (!w.refus.empty()) continue;
        for (const std::string& e : ecrits) prises.emplace(e, w.entree);
        if (g_file_test(w.sortie.c_str(), G_FILE_TEST_IS_DIR)) {
            w.refus = "cannot write " + entre_guillemets(w.sortie) + ": it is a folder";
            w.refus_fr = "Impossible d'écrire " + entre_guillemets_fr(w.sortie) + " : c'est un dossier";
        } else if (!c.remplacer && g_file_test(w.sortie.c_str(), G_FILE_TEST_EXISTS)) {
            w.garde = true;
        }
        // The size from the first bytes of a regular file alone: a FIFO
        // or a device is refused here, unread (it would block the batch).
        int largeur = 0, hauteur = 0;
        Chargement refus;
        if (!w.refus.empty() || w.garde) continue;
        GStatBuf fichier;
        if (g_stat(w.entree.c_str(), &fichier) == 0) w.octets = static_cast<guint64>(fichier.st_size);
        if (image_lire_taille(w.entree.c_str(), &largeur, &hauteur, &refus))
            w.pixels = static_cast<guint64>(largeur) * static_cast<guint64>(hauteur);
        else if (refus.refus != RefusChargement::Aucun) {
            w.refus = "cannot read " + entre_guillemets(w.entree) + ": " + refus.explication();
            w.refus_fr = "Impossible de lire " + entre_guillemets_fr(w.entree) + " : " + refus.explication_fr();
        }
    }
    *travaux = std::move(t);
    return true;
}

Partage partager_coeurs(int coeurs, int travaux, int restants) {
    coeurs = std::max(coeurs, 1);
    const int fichiers = std::max(1, std::min(travaux > 0 ? travaux : coeurs, restants));
    return {fichiers, std::max(1, coeurs / fichiers)};
}

namespace {

// --------------------------------------------------------------------------
// Running.

struct Lot {
    const Demande* commande = nullptr;
    std::vector<Appel> appels;
    std::vector<Travail>* travaux = nullptr;
    int coeurs = 1;
    std::atomic<int> restants{0};  // pictures not finished yet
    GAsyncQueue* resultats = nullptr;
    const std::atomic<bool>* annulation = nullptr;
    // The pictures being filtered now, for the progress bar.
    mutable std::mutex verrou;
    std::set<std::size_t> en_cours;
    // One result picture kept for each picture running at once: the next
    // picture of that size writes into it.
    std::unique_ptr<ReserveImages> reserve;

    bool annule() const { return annulation != nullptr && annulation->load(); }
};

// What the writer says of the metadata it left out, in French where its
// words are known.
std::string avertissement_ecriture_fr(const std::string& a) {
    auto commence = [&](const char* debut) { return a.rfind(debut, 0) == 0; };
    if (commence("colour profile not written: "))
        return "profil de couleur non écrit : l'encodeur ne l'a pas accepté";
    // A recipe too long for a JPEG comment: "N bytes, more than ... (M)".
    const std::string trop = "recipe not written: ";
    if (commence(trop.c_str()) && a.find(" bytes, more than a JPEG comment holds (") != std::string::npos) {
        const std::string octets = a.substr(trop.size(), a.find(' ', trop.size()) - trop.size());
        const std::size_t p = a.rfind('(');
        const std::string max = a.substr(p + 1, a.size() - p - 2);
        return "recette non écrite : " + octets + " octets, plus qu'un commentaire JPEG n'en contient (" + max + ")";
    }
    for (const auto& [en, fr] : {std::pair<const char*, const char*>{"EXIF data and recipe not written: ",
                                                                     "données EXIF et recette non écrites"},
                                 {"EXIF data not written: ", "données EXIF non écrites"},
                                 {"recipe not written: ", "recette non écrite"}})
        if (commence(en)) return std::string(fr) + " : la bibliothèque de métadonnées a échoué";
    return "métadonnées non écrites";
}

FinTravail annulee(std::size_t i) {
    FinTravail r;
    r.indice = i;
    r.annule = true;
    return r;
}

FinTravail traiter(const Lot& lot, std::size_t i) {
    const Demande& c = *lot.commande;
    const Travail& t = (*lot.travaux)[i];
    FinTravail r;
    r.indice = i;
    if (lot.annule()) return annulee(i);
    Chargement lu = image_charger(t.entree.c_str(), c.lecture);
    if (!lu.image) {
        r.message = "cannot read " + entre_guillemets(t.entree) + ": " + lu.explication();
        r.message += conseil_chargement(lu);
        r.message_fr = "Impossible de lire " + entre_guillemets_fr(t.entree) + " : " + lu.explication_fr();
        r.memoire = lu.refus == RefusChargement::Memoire;
        return r;
    }
    if (lu.incomplete) {
        r.avertissement = entre_guillemets(t.entree) + ": " + lu.explication() +
                          "; the part decoded is used (--strict refuses it)";
        r.avertissement_fr = entre_guillemets_fr(t.entree) + " : " + lu.explication_fr() +
                             " ; la partie décodée est utilisée";
    }
    std::string message;
    // Stage pictures of the picture's own name, and only with --stages.
    EtapesCannyVers etapes(c.etapes_canny ? c.etapes_canny->c_str() : nullptr, prefixe_etapes(t));
    std::vector<std::string> avertissements, avertissements_fr;
    const Accompagnement accompagnement = accompagnement_lire(c, lu, *t.format, entre_guillemets(t.entree),
                                                              &avertissements, entre_guillemets_fr(t.entree),
                                                              &avertissements_fr);
    for (const std::string& a : avertissements)
        r.avertissement += (r.avertissement.empty() ? "" : "\n") + a;
    for (const std::string& a : avertissements_fr)
        r.avertissement_fr += (r.avertissement_fr.empty() ? "" : "\n") + a;
    // A cancel stops the chain between two filters.
    PixbufPtr resultat =
        appliquer_chaine(lot.appels, std::move(lu.image), &message, lot.reserve.get(), lot.annulation);
    if (!resultat && lot.annule()) return annulee(i);
    // The input's alpha put back: a new picture, which the reserve of RGB
    // buffers does not take.
    const bool avec_alpha = !accompagnement.alpha.empty();
    if (avec_alpha && resultat) {
        resultat = accompagnement_appliquer(accompagnement, std::move(resultat));
        if (!resultat) message = "not enough memory to put the alpha channel back";
    }
    if (!resultat) {
        r.message = (message.empty() ? "not enough memory to put the alpha channel back" : message) + " for " +
                    entre_guillemets(t.entree);
        r.message_fr = "Mémoire insuffisante pour " + entre_guillemets_fr(t.entree) + " (rien n'est écrit)";
        r.memoire = true;  // a picture or a filter's work memory could not be had
        return r;
    }
    if (lot.annule()) {
        if (!avec_alpha) lot.reserve->rendre(std::move(resultat));
        return annulee(i);
    }
    // Checked again: another program may have made it meanwhile.
    if (!c.remplacer && g_file_test(t.sortie.c_str(), G_FILE_TEST_EXISTS)) {
        r.garde = true;
        return r;
    }
    std::string avertissement;
    {
        // A cancel while the picture is written abandons the write.
        AnnulationEcriture abandon(lot.annulation);
        r.reussi = ecrire_fichier(resultat.get(), t.sortie, *t.format, c.encodage, &r.message, &accompagnement.meta,
                                  &avertissement, &r.message_fr);
    }
    if (!r.reussi && lot.annule()) {
        if (!avec_alpha) lot.reserve->rendre(std::move(resultat));
        return annulee(i);
    }
    if (!avertissement.empty()) {
        r.avertissement += (r.avertissement.empty() ? "" : "\n") + entre_guillemets(t.sortie) + ": " + avertissement;
        r.avertissement_fr += (r.avertissement_fr.empty() ? "" : "\n") + entre_guillemets_fr(t.sortie) + " : " +
                              avertissement_ecriture_fr(avertissement);
    }
    if (!avec_alpha) lot.reserve->rendre(std::move(resultat));
    // A stage picture asked for and not written fails the picture, its
    // output written or not.
    if (r.reussi && !etapes.echec().empty()) {
        r.reussi = false;
        r.message = entre_guillemets(t.sortie) + " is written, but a stage picture of " + entre_guillemets(t.entree) +
                    " is not: " + etapes.echec();
        r.message_fr = entre_guillemets_fr(t.sortie) + " est écrite, mais pas une image d'étape de " +
                       entre_guillemets_fr(t.entree) + " : " + etapes.echec();
    }
    return r;
}

// A worker of the pool: shares the cores with the pictures that run beside
// it, then filters one picture.
void travailler(gpointer donnee, gpointer utilisateur) {
    Lot* lot = static_cast<Lot*>(utilisateur);
    const std::size_t i = GPOINTER_TO_SIZE(donnee) - 1;
    const Partage p = partager_coeurs(lot->coeurs, lot->commande->travaux, lot->restants.load());
    // As many threads as can be created now, before the picture takes its
    // memory: libgomp would end the batch if it could not create them.
    filtres_preparer_fils(p.fils_par_fichier,
                          static_cast<std::size_t>(memoire_estimee((*lot->travaux)[i], *lot->commande)));
    {
        std::lock_guard<std::mutex> garde(lot->verrou);
        lot->en_cours.insert(i);
    }
    // The worker's guard: a picture that runs out of memory fails alone,
    // the batch goes on and ends with its summary.
    auto* r = new FinTravail;
    const std::string& entree = (*lot->travaux)[i].entree;
    std::optional<TracesCoupees> sans_traces;
    if (lot->commande->traces_coupees) sans_traces.emplace();
    try {
        *r = traiter(*lot, i);
    } catch (const std::bad_alloc&) {
        r->indice = i;
        r->reussi = false;
        r->memoire = true;
        r->message = "not enough memory for " + entre_guillemets(entree) + " (nothing written)";
        r->message_fr = "Mémoire insuffisante pour " + entre_guillemets_fr(entree) + " (rien n'est écrit)";
    } catch (const std::exception& e) {
        r->indice = i;
        r->reussi = false;
        r->message = std::string("internal error: ") + e.what() + " for " + entre_guillemets(entree) +
                     " (nothing written)";
        r->message_fr = std::string("Erreur interne : ") + e.what() + " pour " + entre_guillemets_fr(entree) +
                        " (rien n'est écrit)";
    }
    {
        std::lock_guard<std::mutex> garde(lot->verrou);
        lot->en_cours.erase(i);
    }
    lot->restants.fetch_sub(1);
    g_async_queue_push(lot->resultats, r);
}

// The file names of the pictures running now.
std::vector<std::string> en_cours_noms(const Lot& lot) {
    std::lock_guard<std::mutex> garde(lot.verrou);
    std::vector<std::string> noms;
    for (std::size_t i : lot.en_cours) noms.push_back(nom_de_base((*lot.travaux)[i].entree));
    return noms;
}

// The pictures to run, the largest first, so that the batch does not end on
// one large picture running alone; the refused and kept ones are told.
std::vector<std::size_t> ordonner(const std::vector<Travail>& travaux, SuiviLot* suivi) {
    std::vector<std::size_t> a_lancer;
    for (std::size_t i = 0; i < travaux.size(); ++i) {
        if (!travaux[i].refus.empty()) {
            suivi->refuse(travaux[i]);
        } else if (travaux[i].garde) {
            suivi->garde(travaux[i]);
        } else {
            a_lancer.push_back(i);
            suivi->prevoir(travaux[i]);
        }
    }
    std::stable_sort(a_lancer.begin(), a_lancer.end(),
                     [&](std::size_t a, std::size_t b) { return travaux[a].pixels > travaux[b].pixels; });
    return a_lancer;
}

}  // namespace

bool preparer_dossier_sortie(const std::string& dossier, std::string* message, std::string* message_fr) {
    if (g_file_test(dossier.c_str(), G_FILE_TEST_IS_DIR)) return true;
    if (g_file_test(dossier.c_str(), G_FILE_TEST_EXISTS)) {
        *message = "cannot write into " + entre_guillemets(dossier) + ": it is not a folder";
        *message_fr = "Impossible d'écrire dans " + entre_guillemets_fr(dossier) + " : ce n'est pas un dossier";
        return false;
    }
    if (g_mkdir_with_parents(dossier.c_str(), 0777) != 0) {
        const int e = errno;
        *message = "cannot create folder " + entre_guillemets(dossier) + ": " + g_strerror(e);
        *message_fr = "Impossible de créer le dossier " + entre_guillemets_fr(dossier) + " : " + raison_systeme_fr(e);
        return false;
    }
    return true;
}

std::size_t executer_travaux(const Demande& c, std::vector<Travail>* travaux, SuiviLot* suivi,
                             const std::atomic<bool>* annulation) {
    const std::vector<std::size_t> a_lancer = ordonner(*travaux, suivi);
    Lot lot;
    lot.commande = &c;
    lot.appels = preparer_chaine(c);
    lot.travaux = travaux;
    lot.coeurs = omp_get_num_procs();
    lot.restants = static_cast<int>(a_lancer.size());
    lot.resultats = g_async_queue_new();
    lot.annulation = annulation;
    suivi->depart();
    std::size_t non_lances = 0;
    if (!a_lancer.empty()) {
        const Partage p = partager_coeurs(lot.coeurs, c.travaux, static_cast<int>(a_lancer.size()));
        const guint64 limite = memoire_du_lot(c);
        std::vector<guint64> couts(travaux->size(), 0);
        guint64 cout_max = 1;
        for (std::size_t i : a_lancer) cout_max = std::max(cout_max, couts[i] = memoire_estimee((*travaux)[i], c));
        // The pictures kept for reuse are memory too: no more of them than
        // pictures of the largest size fit under the limit at once.
        const guint64 tiennent = std::max<guint64>(1, limite / cout_max);
        lot.reserve = std::make_unique<ReserveImages>(static_cast<std::size_t>(std::min<guint64>(tiennent, p.fichiers)));
        GThreadPool* pool = g_thread_pool_new(travailler, &lot, p.fichiers, FALSE, nullptr);
        // Pictures start while their estimated memory fits beside those in
        // flight; one that does not fit yet waits for others to end (one
        // runs alone whatever its size). A picture that ran out of memory
        // beside others runs again alone, once.
        std::deque<std::size_t> attente(a_lancer.begin(), a_lancer.end()), seuls;
        std::set<std::size_t> repris;
        guint64 en_vol = 0;
        int actifs = 0;
        bool seul_en_cours = false;
        auto lancer_un = [&](std::size_t i) {
            en_vol += couts[i];
            ++actifs;
            g_thread_pool_push(pool, GSIZE_TO_POINTER(i + 1), nullptr);
        };
        auto remplir = [&] {
            if (seul_en_cours || lot.annule()) return;
            if (!seuls.empty()) {
                if (actifs > 0) return;
                seul_en_cours = true;
                lancer_un(seuls.front());
                seuls.pop_front();
                return;
            }
            while (!attente.empty() && actifs < p.fichiers &&
                   (actifs == 0 || en_vol + couts[attente.front()] <= limite)) {
                lancer_un(attente.front());
                attente.pop_front();
            }
        };
        remplir();
        // Until every picture has ended, or, once cancelled, every picture
        // that started.
        for (std::size_t recus = 0; recus < a_lancer.size() && (actifs > 0 || !lot.annule());) {
            std::unique_ptr<FinTravail> r(
                static_cast<FinTravail*>(g_async_queue_timeout_pop(lot.resultats, 500 * G_TIME_SPAN_MILLISECOND)));
            if (!r) {
                suivi->attente(en_cours_noms(lot));  // the time and what runs move on
                continue;
            }
            en_vol -= couts[r->indice];
            --actifs;
            const bool accompagne = actifs > 0 || !seul_en_cours;
            seul_en_cours = false;
            if (!r->reussi && r->memoire && accompagne && !lot.annule() && repris.insert(r->indice).second) {
                lot.restants.fetch_add(1);
                seuls.push_back(r->indice);  // not reported: it runs again
            } else {
                ++recus;
                suivi->fini((*travaux)[r->indice], *r, en_cours_noms(lot));
            }
            remplir();
        }
        g_thread_pool_free(pool, FALSE, TRUE);
        non_lances = attente.size() + seuls.size();
    }
    g_async_queue_unref(lot.resultats);
    return non_lances;
}
