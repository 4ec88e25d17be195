#include "widgets/ScreenFonts.h"

#include <QByteArray>

#include <fontconfig/fontconfig.h>

#include <array>
#include <initializer_list>

namespace bn {
namespace {

struct Legame {
    std::initializer_list<const char*> facce;
    std::initializer_list<const char*> famiglie;
};

// Liberation Sans, Serif and Mono keep the widths of Arial, Times New
// Roman and Courier New letter for letter. The interface faces and the
// generic names stay on DejaVu, the windows' face so far.
const std::array<Legame, 6> kLegami = {{
    {{"Arial", "Helvetica"}, {"Liberation Sans", "DejaVu Sans"}},
    {{"Times New Roman", "Times", "MS Serif"}, {"Liberation Serif", "DejaVu Serif"}},
    {{"Courier New", "Courier", "Lucida Console", "Consolas", "Fixedsys", "Terminal"},
     {"Liberation Mono", "DejaVu Sans Mono"}},
    {{"MS Sans Serif", "Microsoft Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Tahoma", "Verdana",
      "Segoe UI", "System", "Small Fonts", "Sans Serif", "sans-serif", "sans"},
     {"DejaVu Sans"}},
    {{"serif"}, {"DejaVu Serif"}},
    {{"monospace", "mono"}, {"DejaVu Sans Mono"}},
}};

// One rule a face, read before the machine's own: the face asked for first
// is replaced by its families, strongly bound, so that no alias of the
// machine's configuration can put another face before them.
QByteArray regole() {
    QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                     "<fontconfig>\n";
    for (const Legame& l : kLegami) {
        for (const char* faccia : l.facce) {
            xml += "<match target=\"pattern\"><test qual=\"first\" name=\"family\"><string>";
            xml += faccia;
            xml += "</string></test><edit name=\"family\" mode=\"assign\" binding=\"strong\">";
            for (const char* famiglia : l.famiglie) {
                xml += "<string>";
                xml += famiglia;
                xml += "</string>";
            }
            xml += "</edit></match>\n";
        }
    }
    xml += "</fontconfig>\n";
    return xml;
}

// A configuration that finds no font at all (a broken or empty file named
// by FONTCONFIG_FILE) is left to fontconfig's own fallback.
bool haFont(FcConfig* config) {
    const FcFontSet* font = FcConfigGetFonts(config, FcSetSystem);
    return font && font->nfont > 0;
}

} // namespace

bool installScreenFonts() {
    FcConfig* config = FcConfigCreate();
    if (!config) return false;
    const QByteArray xml = regole();
    // The rules first, then the machine's configuration (its fonts, caches
    // and aliases) as fontconfig would load it by itself.
    const bool pronta =
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.constData()), FcTrue) &&
        FcConfigParseAndLoad(config, nullptr, FcTrue) && FcConfigBuildFonts(config) && haFont(config) &&
        FcConfigSetCurrent(config);
    FcConfigDestroy(config); // the current configuration keeps its own reference
    return pronta;
}

} // namespace bn
