// Edge detection with 3x3 kernels as the program offers it: the edges of
// one or more kernels, and the gradient of one kernel and its transpose.
#include "filtres/algorithmes.h"
#include "filtres/description_outils.h"
#include "filtres/reference.h"

using namespace champs;

namespace {
struct ReglagesContours {
    std::vector<int> noyaux;
    bool max;
};
struct ReglagesGradient {
    std::optional<int> noyau;
};
}  // namespace

ATELIER_DESCRIPTIONS(contour) {
    inscrire(
        liste,
        Description<ReglagesContours>{
            .nom = "edges",
            .titre = "Contours",
            .resume = "draws the edges in white on black, as seen by one or more 3x3 kernels",
            .rang = 90,
            .page = 2,
            .bouton = "button_command_contour",
            // The kernel bank (checkbutton_filtre, built by the window) in
            // identifier order; the maximum option applies to a single
            // kernel and the window ignores it otherwise.
            .options = {liste_noyaux("kernels", &ReglagesContours::noyaux,
                               "kernels, in the order given (a family stands for its eight); required")
                            .cases(ids_numerotes("checkbutton_filtre", NB_FILTRES, true))
                            .libelle("noyaux"),
                        drapeau("max", &ReglagesContours::max,
                                "with one kernel: its three orientations, the dominant one in white (contour_max)")
                            .case_a_cocher("checkbutton_contour_max", "kernels")
                            .libelle("maximum")},
            .exemples = {"--kernels 11", "--kernels 11 --max", "--kernels 11,12,13,14,15,16,17,18"},
            .voir_aussi = "contour (one kernel), contour_max (--max), contour_n (several kernels)",
            // One kernel runs contour, or contour_max with the maximum
            // option; more run contour_n.
            .preparer = [](const ReglagesContours& r, Version v) {
                const Noyaux k = noyaux(r.noyaux);
                const int n = static_cast<int>(r.noyaux.size());
                if (n > 1) return lier(v, contour_n, reference::contour_n, k, n);
                if (r.max) return lier(v, contour_max, reference::contour_max, k);
                return lier(v, contour, reference::contour, k);
            },
            .verifier = [](const ReglagesContours& r, const Reglages&) {
                if (r.noyaux.empty()) return std::string("edges: --kernels is required (kernel identifiers 0..50, e.g. --kernels 11,15)");
                if (r.max && r.noyaux.size() != 1)
                    return "edges: --max applies to a single kernel, not to " + std::to_string(r.noyaux.size());
                return std::string();
            },
            // contour's window reaches two pixels right and down,
            // contour_max's second pass two more.
            .voisinage = [](const ReglagesContours&, int* marge, int*) {
                *marge = 4;
                return true;
            },
            .label_message = "label_contour_msg",
            .message = "Cochez un filtre !!",
        });
    inscrire(liste, Description<ReglagesGradient>{
                        .nom = "gradient",
                        .titre = "Gradient",
                        .resume = "edge strength in every direction from one 3x3 kernel and its transpose",
                        .rang = 100,
                        .options = {noyau("kernel", &ReglagesGradient::noyau, "kernel; required").libelle("noyau")},
                        .exemples = {"--kernel 11"},
                        .voir_aussi = "contour2",
                        .preparer = [](const ReglagesGradient& r, Version v) {
                            return lier(v, contour2, reference::contour2, noyaux({*r.noyau}));
                        },
                        .verifier = [](const ReglagesGradient& r, const Reglages&) {
                            if (!r.noyau) return std::string("gradient: --kernel is required (a kernel identifier 0..50)");
                            return std::string();
                        },
                        // Not previewed: computed whole.
                        .voisinage = [](const ReglagesGradient&, int*, int*) { return false; },
                    });
}
