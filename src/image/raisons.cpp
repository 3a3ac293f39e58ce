/*
 * Turns numeric error codes into French sentences, with one table for each source of codes: errno,
 * GFileError, GIO and GdkPixbuf. The tables return string literals, or null for a code they have
 * no sentence for. raison_systeme_fr tries the errno table and then GLib's file-error class of the
 * same code, while raison_erreur_fr picks one table by the error's domain. Both fall back to
 * naming the number, so a caller always gets some text. Nothing here keeps state.
 */
#include "image/raisons.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <cerrno>

namespace {

// The codes GFileError does not tell apart (it says G_FILE_ERROR_FAILED).
const char* errno_precis_fr(int code) {
    switch (code) {
        case EFBIG: return "fichier trop grand (limite de taille des fichiers atteinte)";
#ifdef EDQUOT
        // Guarded because some platforms do not define this macro.
        case EDQUOT: return "quota de disque dépassé";
#endif
        case EEXIST: return "le fichier existe déjà";
        case EXDEV: return "déplacement impossible d'un système de fichiers à un autre";
        case ENOTEMPTY: return "le dossier n'est pas vide";
        case EBUSY: return "ressource occupée";
        case EMLINK: return "trop de liens";
        case ETIMEDOUT: return "délai dépassé";
        case ECANCELED: return "opération annulée";
        case EOVERFLOW: return "valeur trop grande pour ce système";
        case ESTALE: return "fichier distant devenu invalide (NFS)";
        // Null means no sentence here: raison_systeme_fr then asks fichier_fr.
        default: return nullptr;
    }
}

// The switch has no default label, so a compiler that checks enumerations can warn when GLib adds
// a value that is not listed.
const char* fichier_fr(GFileError code) {
    switch (code) {
        case G_FILE_ERROR_EXIST: return "le fichier existe déjà";
        case G_FILE_ERROR_ISDIR: return "c'est un dossier";
        case G_FILE_ERROR_ACCES: return "permission refusée";
        case G_FILE_ERROR_NAMETOOLONG: return "nom de fichier trop long";
        case G_FILE_ERROR_NOENT: return "fichier introuvable";
        case G_FILE_ERROR_NOTDIR: return "un élément du chemin n'est pas un dossier";
        case G_FILE_ERROR_NXIO: return "périphérique ou adresse inexistant";
        case G_FILE_ERROR_NODEV: return "opération impossible sur ce périphérique";
        case G_FILE_ERROR_ROFS: return "système de fichiers en lecture seule";
        case G_FILE_ERROR_TXTBSY: return "fichier exécutable occupé";
        case G_FILE_ERROR_FAULT: return "adresse invalide";
        case G_FILE_ERROR_LOOP: return "trop de liens symboliques (boucle)";
        case G_FILE_ERROR_NOSPC: return "plus de place sur le disque";
        case G_FILE_ERROR_NOMEM: return "mémoire insuffisante";
        case G_FILE_ERROR_MFILE: return "trop de fichiers ouverts par le programme";
        case G_FILE_ERROR_NFILE: return "trop de fichiers ouverts sur le système";
        case G_FILE_ERROR_BADF: return "descripteur de fichier invalide";
        case G_FILE_ERROR_INVAL: return "argument invalide";
        case G_FILE_ERROR_PIPE: return "tube rompu";
        case G_FILE_ERROR_AGAIN: return "ressource momentanément indisponible";
        case G_FILE_ERROR_INTR: return "appel interrompu";
        case G_FILE_ERROR_IO: return "erreur d'entrée-sortie";
        case G_FILE_ERROR_PERM: return "opération non permise";
        case G_FILE_ERROR_NOSYS: return "fonction non prise en charge";
        // The class GLib gives to an errno it does not recognise. Null lets the caller show the
        // number, which says more than a general failure would.
        case G_FILE_ERROR_FAILED: return nullptr;
    }
    // Reached by a value outside the listed ones, possible because raison_erreur_fr casts a plain
    // int.
    return nullptr;
}

// G_IO_ERROR_FAILED has no sentence, so such an error ends up named by its domain and its number,
// 0.
const char* io_fr(int code) {
    switch (code) {
        case G_IO_ERROR_NOT_FOUND: return "fichier introuvable";
        case G_IO_ERROR_EXISTS: return "le fichier existe déjà";
        case G_IO_ERROR_IS_DIRECTORY: return "c'est un dossier";
        case G_IO_ERROR_NOT_DIRECTORY: return "un élément du chemin n'est pas un dossier";
        case G_IO_ERROR_NOT_EMPTY: return "le dossier n'est pas vide";
        case G_IO_ERROR_NOT_REGULAR_FILE: return "ce n'est pas un fichier ordinaire";
        case G_IO_ERROR_FILENAME_TOO_LONG: return "nom de fichier trop long";
        case G_IO_ERROR_INVALID_FILENAME: return "nom de fichier invalide";
        // GIO reports a loop of symbolic links (ELOOP) under this code, hence the same sentence as
        // G_FILE_ERROR_LOOP rather than the one for EMLINK.
        case G_IO_ERROR_TOO_MANY_LINKS: return "trop de liens symboliques (boucle)";
        case G_IO_ERROR_NO_SPACE: return "plus de place sur le disque";
        case G_IO_ERROR_INVALID_ARGUMENT: return "argument invalide";
        case G_IO_ERROR_PERMISSION_DENIED: return "permission refusée";
        case G_IO_ERROR_NOT_SUPPORTED: return "opération non prise en charge";
        case G_IO_ERROR_CANCELLED: return "opération annulée";
        case G_IO_ERROR_READ_ONLY: return "système de fichiers en lecture seule";
        case G_IO_ERROR_TIMED_OUT: return "délai dépassé";
        case G_IO_ERROR_BUSY: return "ressource occupée";
        case G_IO_ERROR_TOO_MANY_OPEN_FILES: return "trop de fichiers ouverts";
        // GIO gives G_IO_ERROR_CONNECTION_CLOSED the same value, so a separate case for it would
        // not compile, and a closed connection gets this sentence too.
        case G_IO_ERROR_BROKEN_PIPE: return "tube rompu";
        case G_IO_ERROR_MESSAGE_TOO_LARGE: return "fichier trop grand";
        default: return nullptr;
    }
}

// Takes an int, as GError stores its code; a value GdkPixbuf may add later falls to the default.
const char* pixbuf_fr(int code) {
    switch (code) {
        case GDK_PIXBUF_ERROR_CORRUPT_IMAGE: return "image endommagée ou d'un format non reconnu";
        case GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY: return "mémoire insuffisante pour l'image";
        case GDK_PIXBUF_ERROR_BAD_OPTION: return "option d'écriture invalide";
        case GDK_PIXBUF_ERROR_UNKNOWN_TYPE: return "format d'image non reconnu";
        case GDK_PIXBUF_ERROR_UNSUPPORTED_OPERATION: return "opération non prise en charge par ce format d'image";
        case GDK_PIXBUF_ERROR_FAILED: return "le décodeur ou l'encodeur d'images a échoué";
        case GDK_PIXBUF_ERROR_INCOMPLETE_ANIMATION: return "animation incomplète";
        default: return nullptr;
    }
}

}  // namespace

std::string raison_systeme_fr(int code) {
    // The precise table must come first. For EFBIG, GLib's class is only G_FILE_ERROR_FAILED,
    // which has no sentence, so the text comes from here; ENOENT is not in this table and gets
    // "fichier introuvable" from the next line.
    if (const char* fr = errno_precis_fr(code)) return fr;
    if (const char* fr = fichier_fr(g_file_error_from_errno(code))) return fr;
    return "erreur système n° " + std::to_string(code);
}

std::string raison_erreur_fr(const GError* e) {
    // A null error is accepted, for callers whose failing call set none.
    if (e == nullptr) return "erreur inconnue";
    const char* fr = nullptr;
    // The domains are quarks obtained at run time, so they cannot be switch labels. The code means
    // nothing without its domain: the same number stands for different errors in each table.
    if (e->domain == G_FILE_ERROR) fr = fichier_fr(static_cast<GFileError>(e->code));
    else if (e->domain == G_IO_ERROR) fr = io_fr(e->code);
    else if (e->domain == GDK_PIXBUF_ERROR) fr = pixbuf_fr(e->code);
    if (fr) return fr;
    // Reached for a foreign domain as well as for a known domain whose table has no sentence.
    return std::string("erreur ") + g_quark_to_string(e->domain) + " n° " + std::to_string(e->code);
}
