/*
 * Checks the rules an article import rests on, from guessing which source column feeds which
 * article field to storing the chosen setup as a preset. The cases follow the order of the work:
 * columns are proposed, a text layout and separator are recognised, cell values are read,
 * fixed-width fields are placed and source codes are translated. The preset cases then turn a
 * StatoPreset into bytes with testoPreset and load it back with leggiPreset through a
 * StatoDaPreset adapter that fills the state it was built on. Most cases are table driven, so a
 * new rule is usually one more row. The expected texts and bytes are exact, including Italian
 * messages, key order and CRLF line ends.
 */
#include "import/articles/PresetArticoli.h"
#include "import/articles/RegoleImportazione.h"
#include "import/articles/Trascodifica.h"

#include "base/Cp1252.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace bn;
using namespace bn::importa;

namespace {

// Captions and tags are parallel lists of 15 entries: index 0 is the article code in both, index
// 14 the sale price. The destination numbers in the cases below, and the numbered keys under
// [ABBINAMENTI] in a preset, follow the same order, so moving an entry here shifts the meaning of
// those expectations.
const QStringList kDidascalie = {"codice articolo", "barcode", "reparto", "codice IVA", "descrizione",
                                 "descrizione breve", "fornitore", "categoria", "sottocategoria",
                                 "l'articolo è un servizio", "unità di misura acquisto", "unità di misura vendita",
                                 "rapp. u.d.m. acq./u.d.m. ven.", "costo acquisto (imponibile)",
                                 "prezzo vendita (IVA inclusa)"};
// A source name may match inside the tag as well as inside the caption. The pattern "UDM_#" still
// finds nothing at destination 10, because # wants a digit and AR_UDM_ACQ has an A after the
// underscore.
const QStringList kTag = {"AR_CODICE",   "AR_BARCODE", "AR_REPARTO",   "AR_CODIVA",  "AR_DESCRIZIONE",
                          "AR_DESBREVE", "AR_FORNITORE", "AR_CATMER1", "AR_CATMER2", "AR_ISSERVICE",
                          "AR_UDM_ACQ",  "AR_UDM_VEN", "AR_UDM_REL",   "AR_COSTO",   "AR_PREZZO"};

} // namespace

// Entries count from 1 because 0 means no proposal. One source column may serve several
// destinations: in the first row DESCRIZIONE is entry 2 for both 4 and 5, since "descrizione
// breve" contains it too. Only the destinations listed in a row are checked.
TEST(ProposteColonne, FirstSourceColumnWhoseNameTheCaptionOrColumnHolds) {
    struct Caso {
        QStringList origine;
        std::vector<std::pair<int, int>> attese; // destination -> entry (0 none)
    } casi[] = {
        {{"CODICE", "DESCRIZIONE", "PREZZO", "COSTO"}, {{0, 1}, {4, 2}, {5, 2}, {14, 3}, {13, 4}, {1, 0}}},
        // The algorithm, not the Part's example: CODICE comes first and is
        // inside "codice IVA" too, so destination 3 gets it.
        {{"CODICE", "IVA", "PREZZO"}, {{0, 1}, {3, 1}, {14, 2}}},
        // Pattern characters keep their meaning: "COD?" matches "CODI" and
        // the "CODE" of AR_BARCODE.
        {{"COD?"}, {{0, 1}, {1, 1}, {3, 1}, {4, 0}}},
        // An unclosed "[" matches nothing.
        {{"["}, {{0, 0}, {14, 0}}},
        {{"[BR]ARCODE"}, {{1, 1}}},
        {{"UDM_#"}, {{10, 0}}},
    };
    for (const Caso& c : casi) {
        const std::vector<int> scelte = proponiColonne(kDidascalie, kTag, c.origine);
        for (auto [dest, entry] : c.attese)
            EXPECT_EQ(scelte[static_cast<size_t>(dest)], entry)
                << c.origine.join(',').toStdString() << " destination " << dest;
    }
}

// The pattern has to cover the whole text, so "A" does not match "AB", while "*B*" finds a B
// anywhere. A leading ! negates a bracket set, and an unclosed bracket gives false instead of an
// error.
TEST(ProposteColonne, LikePatterns) {
    struct Caso {
        const char* testo;
        const char* modello;
        bool atteso;
    } casi[] = {
        {"ABC", "A?C", true}, {"A1C", "A#C", true},  {"AXC", "A#C", false}, {"ABC", "*B*", true},
        {"ABC", "[A-B]BC", true}, {"CBC", "[!C]BC", false}, {"ABC", "A[", false}, {"", "*", true},
        {"AB", "A", false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(corrispondeModello(QString::fromUtf8(c.testo), QString::fromUtf8(c.modello)), c.atteso)
            << c.testo << " like " << c.modello;
}

TEST(LayoutTesto, OccurrencesAndTheSeparatorTable) {
    EXPECT_EQ(CountOccurrencies(",", ""), 0);
    EXPECT_EQ(CountOccurrencies(",", "a,b,c"), 2);
    // A match right after a match is not counted.
    EXPECT_EQ(CountOccurrencies(",", "a,,b"), 1);
    // Letter case is ignored. The matches at positions 1 and 3 touch each other and still both
    // count, so the skipping seen with a doubled comma does not carry over to this two-character
    // search text.
    EXPECT_EQ(CountOccurrencies("ab", "xABab"), 2);
    // Two semicolons are enough, but commas and tabs need three. With three of each, semicolon or
    // comma wins over tab. Exactly one comma gives Fissa while two give Nessuna, so the result
    // does not move steadily with the count. An empty second line gives Nessuna even when the
    // first line alone would have qualified.
    struct Caso {
        const char* prima;
        const char* seconda;
        Disposizione attesa;
    } casi[] = {
        {"a;b;c", "x", Disposizione::PuntoEVirgola},
        {"a,b", "x", Disposizione::Fissa},
        {"a,b,c", "x", Disposizione::Nessuna},
        {"a,b,c,d", "x", Disposizione::Virgola},
        {"a\t,b\t,c\t,d", "x", Disposizione::Virgola},
        {"a\t;b\t;c\t;d", "x", Disposizione::PuntoEVirgola},
        {"a\tb\tc\td", "x", Disposizione::Tab},
        {"a\tb\tc", "x", Disposizione::Nessuna},
        {"a\tb\tc;d;e", "x", Disposizione::PuntoEVirgola},
        {"a;b;c", "", Disposizione::Nessuna},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(individuaDisposizione(QString::fromUtf8(c.prima), QString::fromUtf8(c.seconda)), c.attesa)
            << c.prima;
}

// Quotes come off only as a pair at the very ends of the text: a lone quote stays, and so do
// quotes with spaces outside them.
TEST(LayoutTesto, QuotesAndSeparatorCodes) {
    EXPECT_EQ(senzaVirgolette("\"A1\""), "A1");
    EXPECT_EQ(senzaVirgolette("\"\""), "");
    EXPECT_EQ(senzaVirgolette("\""), "\"");
    EXPECT_EQ(senzaVirgolette(" \"x\" "), " \"x\" ");
    // Indexes 0 to 2 pick comma, semicolon and tab, and -1 means the text holds a character code.
    // Spaces inside the number are dropped, so " 1 24" reads as 124, the vertical bar. Codes
    // outside 0 to 255 are refused. Code 128 becomes the euro sign, U+20AC, because codes are read
    // as Windows-1252 and not as Unicode.
    struct Caso {
        int indice;
        const char* testo;
        bool ok;
        QChar sep;
    } casi[] = {
        {0, "", true, ','},     {1, "", true, ';'},      {2, "", true, '\t'},
        {-1, "124", true, '|'}, {-1, "59", true, ';'},   {-1, "9", true, '\t'},
        {-1, " 1 24", true, '|'},
        // The character itself, or "ascii", reads as code 0: one field a line.
        {-1, ";", true, QChar()}, {-1, "ascii", true, QChar()},
        {-1, "256", false, QChar()}, {-1, "-3", false, QChar()},
        {-1, "128", true, QChar(0x20AC)},
    };
    for (const Caso& c : casi) {
        // Starting from a character no row expects makes a successful call that leaves the output
        // unset show up as a failure. After a refused code the output is not checked.
        QChar s = QLatin1Char('x');
        EXPECT_EQ(separatoreDaLista(c.indice, QString::fromUtf8(c.testo), s), c.ok) << c.testo;
        if (c.ok) {
            EXPECT_EQ(s, c.sep) << c.testo;
        }
    }
    EXPECT_EQ(codiceSeparatore(-1, "ascii"), 0);
    EXPECT_EQ(codiceSeparatore(-1, "124"), 124);
    EXPECT_EQ(codiceSeparatore(0, ""), 44);
}

// Digits without a separator are hundredths, so "001250" is 12.50, whereas "12,50" and "12.50"
// already carry their decimals. "1.250" could be 1250 or 1.25 and is reported as Ambiguo until the
// caller names the decimal character; with a comma named, the point becomes a thousands separator
// and the value is 1250. Blank fields are Vuota, distinct from a number that is zero.
TEST(RegoleValori, HundredthsAndYesNo) {
    using E = NumeroCella::Esito;
    struct Caso {
        const char* campo;
        char decimale;
        E esito;
        double atteso;
    } importi[] = {{"001250", 0, E::Numero, 12.50},   {"12,50", 0, E::Numero, 12.50},
                   {"12.50", 0, E::Numero, 12.50},    {"1.250,00", 0, E::Numero, 1250.00},
                   {" 001250 ", 0, E::Numero, 12.50}, {"     ", 0, E::Vuota, 0},
                   {"", 0, E::Vuota, 0},              {"12a5", 0, E::NonNumero, 0},
                   {"1.2.3", 0, E::NonNumero, 0},     {"1.250", 0, E::Ambiguo, 0},
                   {"1.250", ',', E::Numero, 1250},   {"1,250", ',', E::Numero, 1.25}};
    for (const Caso& c : importi) {
        const NumeroCella n = importoCentesimi(QString::fromUtf8(c.campo), c.decimale ? QChar(c.decimale) : QChar());
        EXPECT_EQ(n.esito, c.esito) << c.campo;
        EXPECT_DOUBLE_EQ(n.valore, c.atteso) << c.campo;
    }
    // The false values form a closed list compared without trimming, and anything else is true.
    // That is why "N" is false but "N " is true, and one space is false but two are true.
    for (const char* falso : {"", " ", "0", "N", "n", "NO", "no", "FALSE", "false"})
        EXPECT_FALSE(valoreSiNo(QString::fromUtf8(falso))) << falso;
    for (const char* vero : {"S", "SI", "1", "N ", "  ", "-1", "TRUE"})
        EXPECT_TRUE(valoreSiNo(QString::fromUtf8(vero))) << vero;
}

// Placing a field makes its neighbours give way so that ranges never overlap. Putting X at 4-15
// over A 1-5, B 6-10 and C 11-20 cuts A to 1-3, drops the fully covered B and starts C at 16. Gaps
// beside the new field are closed too: with only A 1-5 present, adding 10-12 stretches A to 9.
TEST(SpaziaturaFissa, PlacementOfAConfirmedField) {
    auto tre = [] {
        return std::vector<RigaCampo>{{1, 1, 5, "A"}, {2, 6, 10, "B"}, {3, 11, 20, "C"}};
    };
    // Only name and range are printed, so the first number of a RigaCampo is not compared.
    auto forma = [](const std::vector<RigaCampo>& r) {
        QStringList s;
        for (const RigaCampo& c : r)
            s << QStringLiteral("%1 %2-%3").arg(c.nome).arg(c.da).arg(c.a);
        return s.join(QStringLiteral(", "));
    };
    struct Caso {
        std::vector<RigaCampo> prima;
        // -1 adds a new field; any other value is the index of the row being edited, whose old
        // range is given up first. Moving A to 7-9 therefore leaves columns 1-5 unassigned, cuts B
        // to 6-6 and lets C start at 10.
        int modificata;
        int da, a;
        const char* nome;
        const char* atteso;
    } casi[] = {
        {tre(), -1, 8, 12, "X", "A 1-5, B 6-7, X 8-12, C 13-20"},
        {tre(), -1, 4, 15, "X", "A 1-3, X 4-15, C 16-20"},
        {{{1, 1, 5, "A"}}, -1, 10, 12, "B", "A 1-9, B 10-12"},
        {tre(), 0, 7, 9, "A", "B 6-6, A 7-9, C 10-20"},
        {tre(), -1, 1, 3, "X", "X 1-3, A 4-5, B 6-10, C 11-20"},
        {tre(), -1, 3, 3, "  Y  ", "A 1-2, Y 3-3, B 4-10, C 11-20"},
    };
    // The loop variable is not const because collocaCampo rewrites the vector in place.
    for (Caso& c : casi) {
        collocaCampo(c.prima, c.modificata, c.da, c.a, QString::fromUtf8(c.nome));
        EXPECT_EQ(forma(c.prima), QString::fromUtf8(c.atteso));
    }
    // The checks run in a fixed order and stop at the first failure: start, end, end against
    // start, then name. With "0" and "0" only the start is reported. The focus number tells which
    // input to return to: 0 start, 1 end, 2 name.
    struct Controllo {
        const char* da;
        const char* a;
        const char* nome;
        int focus;
        const char* messaggio;
    } controlli[] = {
        {"0", "0", "N", 0, "Il carattere di partenza deve essere maggiore di zero"},
        {"1", "0", "N", 1, "Il carattere di termine deve essere maggiore di zero"},
        {"5", "4", "N", 1, "Il carattere di termine deve essere maggiore o uguale a quello di partenza"},
        {"5", "5", "   ", 2, "Inserire un nome per il campo"},
        {"5", "5", "N", -1, ""},
    };
    for (const Controllo& c : controlli) {
        // A valid row expects -1, which is also the starting value, so it passes whether the
        // function sets the focus or leaves it alone.
        int focus = -1;
        EXPECT_EQ(controllaCampo(c.da, c.a, QString::fromUtf8(c.nome), focus), QString::fromUtf8(c.messaggio));
        EXPECT_EQ(focus, c.focus);
    }
}

TEST(Trascodifiche, MergeCancelAndConfirm) {
    TabellaTrascodifica t;
    // Repeated values are merged, but the empty string counts as a value of its own, which leaves
    // three entries.
    t.aggiungiValori({"A", "b", "", "A"});
    ASSERT_EQ(t.voci().size(), 3u);
    EXPECT_EQ(t.destinazioni({"A", "b", ""}), (QStringList{"", "", ""}));
    // A cancelled dialog changes no code; the new values stay.
    t.aggiungiValori({"C"});
    EXPECT_EQ(t.voci().size(), 4u);
    // Origins and codes are paired by position, so A gets 01 and C gets 03. The entries not named
    // here keep their empty code.
    t.conferma({"A", "C"}, {"01", "03"});
    QString c;
    EXPECT_TRUE(t.cerca("A", c));
    EXPECT_EQ(c, "01");
    EXPECT_FALSE(t.cerca("a", c)); // exact comparison
    // Adding a value that is already known must not reset its confirmed code: C keeps 03 and only
    // D is appended, at the end.
    t.aggiungiValori({"C", "D"});
    EXPECT_EQ(t.voci().back().origine, "D");
    EXPECT_EQ(t.destinazioni({"C", "D"}), (QStringList{"03", ""}));
}

namespace {

// Builds the state shared by the byte comparison and the save test. The origins hold one text for
// each of the 15 destinations, with "vuoto/ignora" for an unmapped one, and a change here must be
// mirrored in the expected bytes below.
StatoPreset esempioExcel() {
    StatoPreset s;
    s.nomeFile = QStringLiteral("C:\\listini\\fornitore.xls");
    s.tipoFile = 1;
    s.foglio = QStringLiteral("Foglio1$");
    s.origini = {"CODICE", "vuoto/ignora", "REP", "vuoto/ignora", "DESCRIZIONE", "vuoto/ignora", "F0001",
                 "vuoto/ignora", "vuoto/ignora", "vuoto/ignora", "vuoto/ignora", "vuoto/ignora", "vuoto/ignora",
                 "COSTO", "PREZZO"};
    s.scorporaIva = 1;
    s.trascodifiche[Trascodifica::Reparti].aggiungiValori({"ALI", "Bev"});
    s.trascodifiche[Trascodifica::Reparti].conferma({"ALI", "Bev"}, {"1", "4"});
    return s;
}

} // namespace

TEST(PresetArticoli, TheBytesOfAnExcelPreset) {
    // Section headers are written even when their tables are empty, and table entries are numbered
    // from 1 as OR and DE pairs. Mapping keys start at 0 instead.
    const QByteArray atteso =
        "[GENERALE]\r\nNOMEFILE=C:\\listini\\fornitore.xls\r\nTIPOFILE=Excel\r\nFOGLIO=Foglio1$\r\n"
        "[ABBINAMENTI]\r\n0=CODICE\r\n1=vuoto/ignora\r\n2=REP\r\n3=vuoto/ignora\r\n4=DESCRIZIONE\r\n"
        "5=vuoto/ignora\r\n6=F0001\r\n7=vuoto/ignora\r\n8=vuoto/ignora\r\n9=vuoto/ignora\r\n10=vuoto/ignora\r\n"
        "11=vuoto/ignora\r\n12=vuoto/ignora\r\n13=COSTO\r\n14=PREZZO\r\nSCORPORAIVA=1\r\nAGGIUNGIIVA=0\r\n"
        "[TRASCODIFICAREP]\r\nTRAREP.OR.1=ALI\r\nTRAREP.DE.1=1\r\nTRAREP.OR.2=Bev\r\nTRAREP.DE.2=4\r\n"
        "[TRASCODIFICAIVA]\r\n[TRASCODIFICAFOR]\r\n[TRASCODIFICACA1]\r\n[TRASCODIFICACA2]\r\n[TRASCODIFICAUDM]\r\n";
    EXPECT_EQ(testoPreset(esempioExcel()), atteso);
    // Reading into a fresh state and writing it again must give the same bytes, which shows that
    // nothing written is lost on loading without comparing members one by one.
    StatoPreset letto;
    StatoDaPreset l(letto);
    leggiPreset(atteso, l);
    EXPECT_EQ(testoPreset(letto), atteso);
}

TEST(PresetArticoli, TextLayoutsAndSeparatorForms) {
    // The separator is stored as a character code, so the typed form is not always restored.
    // Comma, semicolon and tab come back as their list index, but "ascii" is written as 0 and
    // returns as the text "0".
    struct Caso {
        int indice;
        const char* testo;
        const char* riga;
        int indiceLetto;
        const char* testoLetto;
    } casi[] = {
        {0, ",", "SEPARATORE=44", 0, ","},   {1, ";", "SEPARATORE=59", 1, ";"},
        {2, "Tab", "SEPARATORE=9", 2, "Tab"}, {-1, "124", "SEPARATORE=124", -1, "124"},
        {-1, "ascii", "SEPARATORE=0", -1, "0"},
    };
    for (const Caso& c : casi) {
        StatoPreset s;
        s.tipoFile = 2;
        s.tipo = 0;
        s.intestazioni = 1;
        s.indiceSeparatore = c.indice;
        s.testoSeparatore = QString::fromUtf8(c.testo);
        const QByteArray b = testoPreset(s);
        EXPECT_TRUE(b.contains(QByteArray("INTESTAZIONI=1\r\nTIPO=0\r\n") + c.riga + "\r\nTIPOFILE=Testo\r\n"))
            << b.constData();
        StatoPreset r;
        StatoDaPreset l(r);
        leggiPreset(b, l);
        EXPECT_EQ(r.indiceSeparatore, c.indiceLetto);
        EXPECT_EQ(r.testoSeparatore, QString::fromUtf8(c.testoLetto));
        EXPECT_EQ(r.intestazioni, 1);
    }
    StatoPreset f;
    f.tipoFile = 2;
    f.tipo = 1;
    // In fixed layout the CAMPO lines take the place of SEPARATORE, numbered from 1, with Inizio,
    // Lunghezza and Nome in that order.
    f.campi = {{1, 5, "COD"}, {6, 25, "DES"}};
    const QByteArray b = testoPreset(f);
    EXPECT_TRUE(b.contains("INTESTAZIONI=0\r\nTIPO=1\r\nCAMPO1=1,5,COD\r\nCAMPO2=6,25,DES\r\nTIPOFILE=Testo\r\n"));
    StatoPreset r;
    StatoDaPreset l(r);
    leggiPreset(b, l);
    ASSERT_EQ(r.campi.size(), 2u);
    EXPECT_EQ(r.campi[1].Inizio, 6);
    EXPECT_EQ(r.campi[1].Lunghezza, 25);
    EXPECT_EQ(r.campi[1].Nome, "DES");
}

// GetNomeVar takes the text before the first equals sign and upper-cases it without trimming, so "
// NOMEFILE" is a different key and is not recognised. A section header comes back whole, and a
// line that is neither gives an empty name.
TEST(PresetArticoli, KeysSectionsAndLinesOutOfRange) {
    EXPECT_EQ(GetNomeVar("nomefile=x"), "NOMEFILE");
    EXPECT_EQ(GetNomeVar("[generale]"), "[GENERALE]");
    EXPECT_EQ(GetNomeVar(" NOMEFILE=x"), " NOMEFILE");
    EXPECT_EQ(GetNomeVar("qualcosa"), "");
    EXPECT_EQ(GetNomeVar("A=b=c"), "A");
    const QByteArray testo =
        "NOMEFILE=prima\r\n[generale]\r\nnomefile= dentro \r\n NOMEFILE=spazio\r\nNOMEFILE =spazio2\r\n"
        "TIPOFILE=access\r\n[ABBINAMENTI]\r\nNOMEFILE=dopo\r\n0=Codice\r\n15=oltre\r\n999=oltre\r\n"
        "TIPO=2\r\nSCORPORAIVA=3\r\nCAMPO1=1,5\r\nCAMPO2=3,4,NOME,EXTRA\r\nCAMPO3=1,2,a,b\r\n"
        "[TRASCODIFICAIVA]\r\nTRAIVA.OR.5=X\r\nTRAIVA.OR.3=Y\r\n";
    StatoPreset s;
    // A known starting value lets the check below show that the out-of-range TIPO=2 does not get
    // through.
    s.tipo = 0;
    StatoDaPreset l(s);
    leggiPreset(testo, l);
    // The lower-case key is accepted and its value trimmed. The later lines with a space in the
    // key, and the NOMEFILE under [ABBINAMENTI], do not replace it.
    EXPECT_EQ(s.nomeFile, "dentro");
    EXPECT_EQ(s.tipoFile, -1);
    EXPECT_EQ(s.origini[0], "Codice");
    EXPECT_EQ(s.tipo, 0);
    EXPECT_EQ(s.scorporaIva, 0);
    // The field number fixes the position, so the list has three entries although CAMPO1 was
    // unusable. Parts after the name are dropped, which is why CAMPO2 ends up as NOME.
    ASSERT_EQ(s.campi.size(), 3u);
    EXPECT_EQ(s.campi[0].Lunghezza, 0); // the short CAMPO1 line was ignored
    EXPECT_EQ(s.campi[1].Nome, "NOME");
    // Entries written out of order leave the table cut to the last number read.
    const auto& iva = s.trascodifiche[Trascodifica::Iva].voci();
    // Entry 5 is read first and then lost when entry 3 cuts the table to three. Y sits at index 2
    // because the file counts from 1.
    ASSERT_EQ(iva.size(), 3u);
    EXPECT_EQ(iva[2].origine, "Y");
}

TEST(PresetArticoli, SavedWholeOrNotAtAllAndNamesThatAreNoFileNames) {
    QTemporaryDir dir;
    // The function returns an error text, and an empty one means the name is accepted. Blank
    // names, path separators and a leading dot are refused, while outer spaces are allowed and
    // stay part of the file name and of the listed name.
    EXPECT_FALSE(nomePresetNonValido("   ").isEmpty());
    EXPECT_FALSE(nomePresetNonValido("../x").isEmpty());
    EXPECT_FALSE(nomePresetNonValido("a\\b").isEmpty());
    EXPECT_FALSE(nomePresetNonValido(".nascosto").isEmpty());
    EXPECT_TRUE(nomePresetNonValido(" listino ").isEmpty());
    const QString p = percorsoPreset(dir.path(), " listino ");
    EXPECT_TRUE(p.endsWith("/ listino .prs"));
    ASSERT_EQ(salvaPreset(p, esempioExcel()), "");
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), testoPreset(esempioExcel()));
    EXPECT_EQ(elencoPreset(dir.path()), QStringList{" listino "});
    // A folder that cannot be written: reported, nothing left behind.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString altro = percorsoPreset(dir.path(), "altro");
    // Permissions do not bind every account, root for example, so the failure is checked only when
    // a direct attempt to create the file is refused.
    if (!QFile(altro).open(QIODevice::WriteOnly)) {
        EXPECT_NE(salvaPreset(altro, esempioExcel()), "");
        EXPECT_FALSE(QFile::exists(altro));
    }
    // Write access has to return before the test ends, or QTemporaryDir could not delete the
    // folder's contents when it is destroyed.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
