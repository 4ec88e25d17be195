// A new database, made the way the system ships and starts: the delivered
// base tables, then the upgrade to the current version.
#include "db/schema/NewDatabase.h"

#include "base/Currency.h"
#include "db/ConnectionString.h"
#include "db/schema/BaseSchema.h"
#include "tests/db/schema/SchemaTestSupport.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

using namespace db;

// Every `%1` in the pattern gets the same number, and the copies are joined by single blanks with
// none at the ends, so callers add their own around the result. repeated("NUMSCO%1:int", 1, 3)
// would give "NUMSCO1:int NUMSCO2:int NUMSCO3:int". Both bounds are included; a `to` below `from`
// gives an empty text.
QString repeated(const char* pattern, int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::fromLatin1(pattern).arg(i);
    return out.join(QLatin1Char(' '));
}

// One table in the notation that shapeText produces, compared as whole strings, so order and
// blanks count. A column is name, colon and type; `!` marks one that must be given a value, and
// `=` introduces its default. Hence `int!=0` is a required integer that defaults to 0, not an
// inequality.
struct ExpectedTable {
    QString columns;
    QString key;
    QString indexes;
};

// The final schema: every table with its columns in order, its key and its
// other indexes. Text without a stated width is 255 wide; the delivered
// Booleans default to 0. The server finds the rows by the folded article
// code, an index over an expression listed with the search aids.
QMap<QString, ExpectedTable> expectedSchema(const QString& codPV, bool server) {
    // The width given to text declared without one, spelled in the same notation as the literals
    // below.
    const QString T = QStringLiteral("vc255");
    // QMap keeps its keys sorted. The test that compares the list of tables relies on this, so the
    // order in which entries are added here does not matter.
    QMap<QString, ExpectedTable> s;
    // Neighbouring literals are joined by the compiler before any `+` is applied, so each piece
    // must carry its own trailing blank. The five repeated groups run from 0 to 7 and give 40
    // columns, group by group: all eight TV_CODIVA first, then all eight TV_DESIVA, and so on.
    // Indexes are written in order of their names, here and in the other entries.
    s["MOVIMENTI_TESTATE"] = {
        "TV_CODPV:vc10! TV_ID:id TV_DATORA:dt TV_TIPODOC:vc1 TV_LETDOC:vc255 TV_NUMDOC:int TV_SC_ASS:int "
        "TV_DATDOC:dt "
        "TV_CAUSALE:vc2 TV_DESCAU:vc255 TV_CLIENTE:vc8 TV_COGNOME:vc255 TV_NOME:vc255 TV_INDIRIZZO:vc255 "
        "TV_CAP:vc255 "
        "TV_CITTA:vc255 TV_PROVINCIA:vc255 TV_NAZIONE:vc255 TV_CF_PIVA:vc255 TV_PAGAMENTO:vc255 "
        "TV_SPEDIZIONE:vc255 "
        "TV_ASPETTO:vc255 TV_COLLI:int TV_OPERATORE:vc10 TV_TOTMERCE:money TV_SPESETRASPORTO:money "
        "TV_SCONTOCASSA:money TV_TOTALEDOCUMENTO:money " +
            repeated("TV_CODIVA%1:int", 0, 7) + " " + repeated("TV_DESIVA%1:vc255", 0, 7) + " " +
            repeated("TV_ALIVA%1:real", 0, 7) + " " + repeated("TV_TOTAL%1:money", 0, 7) + " " +
            repeated("TV_TOTIVA%1:money", 0, 7) +
            " TV_STATO:vc1 TV_UMOD:dt TV_TAVOLO:vc5 TV_CODPAG:int TV_ISDIFF:bit TV_CF_CODPV:vc10 "
            "TV_IDUNI:vc7 "
            "TV_ESIGIVA:ch1 TV_DATAFATELE:dt TV_NOMEFATELE:vc255 TV_ORDNUMPA:vc20 TV_DATORDPA:dt "
            "TV_NUMITEMPA:vc20 "
            "TV_COMMESSA:vc100 TV_CUP:vc15 TV_CIG:vc15 TV_TIPORIF:vc30 TV_CHIUSURA:int TV_MATRICOLA:vc11 "
            "TV_RIFID:int TV_RIFNUMDOC:int TV_RIFCHIUSURA:int TV_RIFDATA:dt TV_NUMRDC:int TV_NUMTAVOLO:int",
        "TV_CODPV,TV_ID",
        "MOVIMENTI_TESTATE_TV_CODPV_TV_DATDOC(TV_CODPV,TV_DATDOC) "
        "MOVIMENTI_TESTATE_TV_CODPV_TV_DATORA(TV_CODPV,TV_DATORA) "
        "MOVIMENTI_TESTATE_TV_CODPV_TV_TIPODOC_TV_NUMDOC(TV_CODPV,TV_TIPODOC,TV_NUMDOC) "
        "MOVIMENTI_TESTATE_TV_CODPV_TV_TIPODOC_TV_TAVOLO(TV_CODPV,TV_TIPODOC,TV_TAVOLO) "
        "MOVIMENTI_TESTATE_TV_DATORA(TV_DATORA)"};
    // Only the file engine lists an index here. On the server the article code is indexed through
    // an expression, which the listing leaves out, so the expected text is empty although such an
    // index exists.
    s["MOVIMENTI_RIGHE"] = {
        "RV_CODPV:vc10! RV_ID:int! RV_RIGA:int! RV_TIPO:vc1 RV_DB:vc1 RV_CODART:vc20 RV_SPECIF1:vc5 "
        "RV_SPECIF2:vc5 "
        "RV_DESCBREVE:vc255 RV_DESCRIZIONE:vc255 RV_QUANTITA:real RV_UDM:vc5 RV_COSTO:money RV_PREZZO:money "
        "RV_SCONTO:money RV_SCPERC:bit=0 RV_TOTSCO:money RV_REPARTO:int RV_CODIVA:int RV_CODPROMO:int "
        "RV_PUNTIRIGA:real RV_UMOD:dt RV_PREZZOLIS:money RV_STATO:ch1 RV_TIPORIGA:vc2 RV_NETTO:money",
        "RV_CODPV,RV_ID,RV_RIGA", server ? "" : "MOVIMENTI_RIGHE_RV_CODART(RV_CODART)"};
    // The shop code is the last column but the first part of the key: column order and key order
    // are independent and both are checked. The index named after CA_TIPO and CA_DATA also carries
    // CA_PAGATO, CA_TOTALE and CA_IMPORTO, so its name does not tell its full column list.
    s["CASSA"] = {
        "CA_ID:id CA_DATA:dt CA_TIPO:vc1 CA_TOTALE:int CA_IMPORTO:money CA_DOCUM:vc255 CA_SCADENZA:dt "
        "CA_PAGATO:bit=0 CA_CLIENTE:vc8 CA_U_MOD:dt CA_ID_VEN:int CA_CODBUONOPASTO:int CA_CF_CODPV:vc10 "
        "CA_CODPV:vc10!",
        "CA_CODPV,CA_ID",
        "CASSA_CA_CODPV_CA_DATA(CA_CODPV,CA_DATA) "
        "CASSA_CA_CODPV_CA_ID_VEN(CA_CODPV,CA_ID_VEN) "
        "CASSA_CA_CODPV_CA_TIPO_CA_DATA(CA_CODPV,CA_TIPO,CA_DATA,CA_PAGATO,CA_TOTALE,CA_IMPORTO) "
        "CASSA_CA_CODPV_CA_TIPO_CA_SCADENZA(CA_CODPV,CA_TIPO,CA_SCADENZA)"};
    // A table with neither key nor indexes has empty texts here. The comparison still puts the
    // words "key " and "indexes " in front of them.
    s["NUMERATORI"] = {"NUMFAT:int NUMNOTCRE:int NUMBUONORESO:int NUMORDFOR:int " +
                           repeated("NUMSCO%1:int", 1, 20) +
                           " NUMDDT:int NUMRICFIS:int NUMFATDIF:int NUMORDCLI:int NUMFATTF:int NUMFATTPA:int",
                       "", ""};
    // The shop code passed to the upgrade becomes part of the schema, as the default of RD_CODPV.
    // For NEG01 the column reads `vc8!='NEG01'`, so the caller must pass the same code that the
    // database was made with.
    s["RELAZIONIDOCUMENTI"] = {
        "RD_ID:id RD_DOC_ID:int RD_TIPODOC:ch1 RD_NUMDOC:int RD_DATDOC:dt RD_DOCASS_ID:int "
        "RD_TIPODOCASS:ch1 RD_NUMDOCASS:int RD_DATDOCASS:dt RD_U_MOD:dt RD_CODPV:vc8!='" +
            codPV + "'",
        "RD_CODPV,RD_ID", ""};
    // The pattern holds three columns, so they come out grouped by number: PG_PERC1 PG_GIORNI1
    // PG_FM1 PG_PERC2 and so on, 15 in all. The unique index covers the same column as the key and
    // is still listed apart from it.
    s["PAGAMENTI"] = {
        "PG_CODICE:int! PG_DESCRIZIONE:vc100 PG_RIBA:bit PG_BONIFICO:bit PG_BANCABONIFICO:vc100 " +
            repeated("PG_PERC%1:int PG_GIORNI%1:int PG_FM%1:bit", 1, 5) + " PG_U_MOD:dt",
        "PG_CODICE", "PAGAMENTI_CODICE unique(PG_CODICE)"};
    // AR_ARTABIIVAFISSA is a Boolean without a default, unlike the other four here, so a row
    // inserted without it holds null rather than 0.
    s["ARTICOLI"] = {
        "AR_CODICE:vc20! AR_BARCODE:vc20 AR_DESCRIZIONE:vc100 AR_DESBREVE:vc30 AR_CATMER1:vc5 "
        "AR_CATMER2:vc5 AR_REPARTO:int AR_CODIVA:int AR_COSTO:money AR_PREZZO:money AR_FORNITORE:vc8 "
        "AR_ISSERVICE:bit=0 AR_HASDB:bit=0 AR_CODPROMO:int AR_UDM_ACQ:vc5 AR_UDM_VEN:vc5 AR_UDM_REL:real "
        "AR_UMOD:dt AR_CF_CODPV:vc10 AR_BLOCCATO:bit=0 AR_NASCOSTO:bit=0 AR_ARTABIIVAFISSA:bit",
        "AR_CODICE", "ARTICOLI_AR_BARCODE(AR_BARCODE) ARTICOLI_AR_CATMER1(AR_CATMER1) "
        "ARTICOLI_AR_DESCRIZIONE(AR_DESCRIZIONE,AR_CODICE) ARTICOLI_AR_REPARTO(AR_REPARTO,AR_DESCRIZIONE,AR_CODICE)"};
    s["BARCODE"] = {"BC_BARCODE:vc20! BC_ARTICOLO:vc20 BC_SPEC1:vc5 BC_SPEC2:vc5 BC_UMOD:dt BC_QUANTITA:real",
                    "BC_BARCODE", "BARCODE_BC_ARTICOLO(BC_ARTICOLO)"};
    s["SPEC1"] = {"SP1_ID:vc5! SP1_DESCRIZIONE:vc255 SP1_U_MOD:dt", "SP1_ID", ""};
    s["SPEC2"] = {"SP2_ID:vc5! SP2_DESCRIZIONE:vc255 SP2_U_MOD:dt", "SP2_ID", ""};
    s["ARTSPEC1"] = {"AS1_CODART:vc20! AS1_SPEC1:vc5! AS1_UMOD:dt", "AS1_CODART,AS1_SPEC1", ""};
    s["ARTSPEC2"] = {"AS2_CODART:vc20! AS2_SPEC2:vc5! AS2_UMOD:dt", "AS2_CODART,AS2_SPEC2", ""};
    s["CATMER1"] = {"CM1_CODICE:vc5! CM1_DESCRIZIONE:vc30 CM1_UMOD:dt CM1_PR_NUM:int CM1_FIDSCONTO:real "
                    "CM1_FIDPUNTI:int",
                    "CM1_CODICE", ""};
    s["CATMER2"] = {"CM2_CODICE:vc5! CM2_DESCRIZIONE:vc30 CM2_UMOD:dt CM2_FIDSCONTO:real CM2_FIDPUNTI:int",
                    "CM2_CODICE", ""};
    s["UDM"] = {"UDM_CODICE:vc5! UDM_DESCRIZIONE:vc255 UDM_DECIMALI:int", "UDM_CODICE", ""};
    s["DB"] = {"DB_CODICE:vc20! DB_COMPONENTE:vc20! DB_QUANTITA:real DB_PREZZO:money DB_U_MOD:dt",
               "DB_CODICE,DB_COMPONENTE", ""};
    s["PREZZIPROMO"] = {"PP_ID:id PP_ARTICOLO:vc20 PP_DATAINIZIO:dt PP_DATAFINE:dt PP_PREZZO:money", "PP_ID",
                        "PREZZIPROMO_PP_ARTICOLO(PP_ARTICOLO)"};
    s["OFFERTESPECIALI"] = {
        "OS_CODICE:int! OS_DESCRIZIONE:vc25 OS_TIPO:vc1 OS_QUANTITA:int OS_QUANTITA_PAGATA:int "
        "OS_SCONTO:real OS_U_MOD:dt",
        "OS_CODICE", ""};
    s["FORNITORI"] = {"FO_CODICE:vc8! FO_RAGIONESOCIALE:vc255", "FO_CODICE", ""};
    // MG_NUMMAG stands last among the columns but second in the key. Its default of 0 lets an
    // insert that does not name it still form a complete key.
    s["MAGAZZINO"] = {
        "MG_CODPV:vc10! MG_CODART:vc20! MG_SPECIF1:vc5! MG_SPECIF2:vc5! MG_Q_ESI:real MG_Q_IMP:real "
        "MG_Q_ORD:real MG_T_APP:real MG_Q_EST:real MG_Q_VIS:real MG_Q_SCA:real MG_C_MED:money "
        "MG_C_ULTIMO:money MG_SC_MIN:real MG_UMOD:dt MG_NUMMAG:int!=0",
        "MG_CODPV,MG_NUMMAG,MG_CODART,MG_SPECIF1,MG_SPECIF2", "MAGAZZINO_MG_CODART(MG_CODART)"};
    s["CAUSALIMAGAZZINO"] = {
        "CA_CODICE:vc2! CA_DESCRIZIONE:vc255 CA_M_Q_ESI:real CA_SISTEMA:bit=0 CA_M_Q_EST:real "
        "CA_M_Q_SCA:real CA_M_Q_VIS:real CA_CLIFOR:ch1 CA_DOCUMENTO:bit CA_TIPODOC:ch1 "
        "CA_MAGCARICO:int CA_MAGSCARICO:int",
        "CA_CODICE", ""};
    // There is no key; the unique index alone holds off duplicates. Both engines by default treat
    // nulls as distinct in a unique index, so two rows with the same code and a null in IN_SPEC1
    // or IN_SPEC2 do not clash.
    s["INVENTARIO"] = {"IN_CODICE:vc20! IN_SPEC1:vc5 IN_SPEC2:vc5 IN_Q_CONT:real IN_U_MOD:dt", "",
                       "INVENTARIO_CODICE unique(IN_CODICE,IN_SPEC1,IN_SPEC2)"};
    s["TRANSFER_TESTATE"] = {
        "TT_CODFOR:vc8! TT_ID:int! TT_TIPOMOV:ch2! TT_TIPODOC:ch1! TT_NUMDOC:int! TT_DATDOC:dt! "
        "TT_STATO:ch1 TT_U_MOD:dt!",
        "TT_CODFOR,TT_ID", ""};
    s["TRANSFER_RIGHE"] = {
        "TR_CODFOR:vc8! TR_ID:int! TR_RIGA:int! TR_TIPO:ch1 TR_ARTICOLO:vc20! TR_SPEC1:vc5 "
        "TR_SPEC2:vc5 TR_QUANTITA:real! TR_PREZZO:money TR_PREZZOLIS:money TR_REPARTO:int "
        "TR_CODIVA:int TR_UDM:vc5 TR_NUMORD:int TR_STATO:ch1 TR_U_MOD:dt! TR_COSTO:money",
        "TR_CODFOR,TR_ID,TR_RIGA", ""};
    s["CLIFOR"] = {
        "CF_CODPV:vc10! CF_CODICE:vc8! CF_CARD:vc15 CF_COGNOME:vc50 CF_NOME:vc50 CF_INDIRIZZO:vc50 "
        "CF_CAP:vc7 CF_CITTA:vc255 CF_PROVINCIA:vc2 CF_NAZIONE:vc255 CF_TELEFONO:vc25 CF_FAX:vc25 "
        "CF_CELLULARE:vc25 CF_EMAIL:vc100 CF_CF_PIVA:vc20 CF_ISCLI:bit=0 CF_ISFOR:bit=0 CF_NOTE:memo "
        "CF_CONSENSOPRIVACY:bit=0 CF_UMOD:dt CF_CODFISC:vc20 CF_SESSO:ch1 CF_DATNAS:dt CF_SCONTO:real "
        "CF_TAXFREE:bit=0 CF_IVAFISSA:int CF_SOLOARTABI:bit CF_IDUNI:vc7 CF_FATELE:bit=0 CF_RESFISC:vc2 "
        "CF_PEC:vc255 CF_ESIGIVA:ch1",
        "CF_CODPV,CF_CODICE", "CLIFOR_CF_CARD(CF_CODPV,CF_CARD) CLIFOR_CF_COGNOME(CF_COGNOME,CF_CODPV,CF_CODICE)"};
    s["CARDASSOC"] = {"CRA_CODPV:vc8! CRA_CODCLI:vc8! CRA_CARD:vc15!", "CRA_CODPV,CRA_CODCLI,CRA_CARD",
                      "CARDASSOC_CRA_CARD(CRA_CARD)"};
    s["FIDPUNTICLI"] = {
        "FP_CLIENTE:vc8! FP_DOC_ID:int! FP_DATA:dt FP_PUNTI:real FP_CODPV:vc10! FP_CF_CODPV:vc10 "
        "FP_USED:bit=0 FP_UMOD:dt",
        "FP_CODPV,FP_CLIENTE,FP_DOC_ID", "FIDPUNTICLI_CLIENTE_ID(FP_CF_CODPV,FP_CLIENTE,FP_DOC_ID)"};
    s["FIDVALORI"] = {"FI_ARTICOLO:vc20! FI_SCONTO:real FI_PUNTI:int FI_UMOD:dt", "FI_ARTICOLO", ""};
    // The key is the card code, not the counter. SC_ID therefore needs a unique index of its own
    // to stay free of duplicates.
    s["SCALARE_CARTE"] = {
        "SC_ID:id SC_CODICE:vc20! SC_CF_CODPV:vc10 SC_CLIFOR:vc8 SC_SALDO:money SC_STATO:ch1 "
        "SC_UT_MOD:vc10 SC_U_MOD:dt",
        "SC_CODICE", "SC_ID unique(SC_ID)"};
    s["SCALARE_MOVIMENTI"] = {
        "SM_ID:id SM_DATORA:dt! SM_SC_CODICE:vc20! SM_TIPOMOV:ch1! SM_VENDITA:int "
        "SM_DESCRIZIONE:vc50 SM_VALORE:money! SM_SALDO:money! SM_UT_MOD:vc10 SM_U_MOD:dt "
        "SM_CODPV:vc10!",
        "SM_CODPV,SM_ID", "SM_CODATA(SM_SC_CODICE,SM_DATORA) SM_CODICE(SM_SC_CODICE)"};
    s["BUONISCONTO"] = {
        "BS_ID:id BS_CODICE:vc20! BS_AR_CODICE:vc20 BS_CATMER1:vc5 BS_CATMER2:vc5 BS_DA_DATA:dt "
        "BS_A_DATA:dt BS_DESCRIZIONE:vc50 BS_VALORE:money BS_SCONTO:real BS_UT_MOD:vc10 "
        "BS_CUMULABILE:bit=0 BS_U_MOD:dt",
        "BS_ID", "BS_IX_ARTICOLO(BS_AR_CODICE) BS_IX_CODICE(BS_CODICE)"};
    s["BUONIPASTO"] = {
        "BP_ID:id BP_CODICE:int BP_DESCRIZIONE:vc30 BP_IMPORTO:money BP_AZIENDA:vc8 BP_SCONTO:real "
        "BP_ORDINE:int",
        "BP_ID", ""};
    // Neither a key nor a unique index: the same shop, customer and article may occur in several
    // rows.
    s["PACCHETTI"] = {"PAC_CODPV:vc8! PAC_CODCLI:vc8! PAC_ARTICOLO:vc20! PAC_QUANTITA:real! PAC_TIPODOC:ch1! "
                      "PAC_NUMDOC:int! PAC_DATDOC:dt! PAC_DATORA:dt! PAC_OPERATORE:vc10!",
                      "", "PAC_IX(PAC_CODPV,PAC_CODCLI,PAC_ARTICOLO)"};
    s["EVASIONI_ORDINI"] = {"EO_ID:id EO_CODPV:vc10! EO_VENDITA:int! EO_ORDINE:int! EO_RIGA:int! EO_CODART:vc20 "
                            "EO_SPECIF1:vc5 EO_SPECIF2:vc5 EO_QUANTITA:real! EO_RIGAEVASA:int EO_STATORIGA:ch1 "
                            "EO_STATOORDINE:ch1",
                            "EO_ID", "EO_VENDITA_IX(EO_CODPV,EO_VENDITA)"};
    s["NEGOZI"] = {
        "CODPV:vc10! RAGIONESOCIALE:vc255 RIGAMARCHIO:vc255 INDIRIZZO:vc255 CAP:vc255 CITTA:vc255 "
        "PARTITAIVA:vc255 TELEFONO:vc255 FAX:vc255 EMAIL:vc255 SITOWEB:vc255 RIGALIBERA:vc255 "
        "NOMECATMER1:vc255 NOMECATMER2:vc255 FIDELITYGENERALE:bit=0 PUNTIEURO:int EUROPUNTI:money "
        "AZ_FEABIL:bit=0 AZ_SEDEINDIRIZZO:vc60 AZ_SEDECAP:vc5 AZ_SEDECOMUNE:vc60 AZ_SEDEPROVINCIA:ch2 "
        "AZ_PROVINCIAREA:ch2 AZ_NUMEROREA:vc20 AZ_CODICEDEST:ch7 AZ_CAPITALESOC:money AZ_SOCIOUNICO:ch1 "
        "AZ_LIQUIDAZIONE:ch1 AZ_REGIMEFISCALE:ch4 AZ_PEC:vc255 AZ_CF:vc16 N_CHIUSURA:int",
        "CODPV", ""};
    s["RDC_TOTALI"] = {"TOT_ID:int! TOT_DESCRIZIONE:vc255 TOT_TOTALE:vc255 TOT_IN_CASSA:bit=0 TOT_GIORNI:int "
                       "TOT_PAGATO:bit=0 TOT_UMOD:dt TOT_MPFE:vc4",
                       "TOT_ID", ""};
    s["RDC_REPARTI"] = {"RP_ID:int! RP_DESCRIZIONE:vc255 RP_CODIVA:int RP_ALIVA:real RP_REPRDC:int", "RP_ID",
                        ""};
    s["TASTIRAPIDI"] = {"TR_ID:int! TR_CODICE:vc20 TR_DESCBREVE:vc255 TR_DESCRIZIONE:vc255 TR_REPARTO:int "
                        "TR_PREZZO:money TR_IMGPATH:vc255 TR_PESATA:bit=0 TR_PAGINA:int",
                        "TR_ID", "TASTIRAPIDI_TR_CODICE(TR_CODICE)"};
    s["PAGINETASTIRAPIDI"] = {"PTR_ID:id PTR_DESCRIZIONE:vc255 PTR_IMGPATH:vc255", "PTR_ID", ""};
    s["OPERATORI"] = {
        "OP_USERNAME:vc10! OP_PASSWORD:vc30 OP_DESCRIZIONE:vc30 OP_ADMIN:bit=0 OP_SUPERVISOR:bit=0 "
        "OP_INTERMEDIATE:bit=0",
        "OP_USERNAME", ""};
    s["PRINTERS"] = {"PR_CODICE:id PR_DESCRIZIONE:vc50 PR_TYPE:ch1 PR_COMPORT:int PR_COM_DRIVER:vc50 "
                     "PR_COM_PARMS:vc15 PR_U_MOD:dt",
                     "PR_CODICE", ""};
    s["IVA"] = {"IV_CODICE:int! IV_DESCRIZIONE:vc255 IV_ALIQUOTA:real IV_UMOD:dt IV_NATURA:vc5", "IV_CODICE",
                ""};
    // Nothing in this table stops a code from being stored twice, so an upgrade step that runs
    // again has to avoid that itself. The test that repeats the upgrade compares the contents
    // before and after.
    s["NATURA"] = {"NA_CODICE:vc5! NA_DESCRIZIONE:vc250", "", ""};
    // No key here either, but the unique index refuses a second row with the same code.
    s["MODALITAPAGAMENTOFE"] = {"MP_CODICE:ch4! MP_DESCRIZIONE:vc50", "",
                                "IX_MODALITAPAGAMENTOFE unique(MP_CODICE)"};
    s["LOCKS"] = {"COMPUTER:" + T + " USER:" + T + " TABELLA:" + T, "", ""};
    // Without a key the table can hold one row for each version reached. An upgrade to a later
    // version adds its row beside the earlier one.
    s["VERSIONE"] = {"MAJOR:int MINOR:int REVISION:int U_MOD:dt PASSI:int", "", ""};
    return s;
}

// Each test gets a fresh fixture object from GoogleTest, so the notices gathered by one test are
// not seen by the next.
class NewDatabase : public DbTest {
protected:
    // Serves for the first start and for later ones: called again on a finished database it goes
    // through the same start once more, which is how the tests check that missing aids come back.
    // The notices of all calls in a test collect in the same log.
    db::UpgradeResult makeNew(const QString& codPV = QStringLiteral("NEG01")) {
        return db::schema::prepareDatabase(conn(), upgradeContext(codPV, &notices));
    }
    // Reads the PostgreSQL catalogue, so it may be called on the server only. to_regclass yields
    // null for a table that does not exist, which drops it from the result instead of raising an
    // error. A table with no storage options has null reloptions, and the joined text is then null
    // too.
    QStringList roomLeft() {
        return queryRows(conn(), "SELECT relname || '|' || array_to_string(reloptions, ',') FROM pg_class "
                                 "WHERE oid IN (to_regclass('articoli'), to_regclass('fidpunticli')) ORDER BY relname");
    }
    NoticeLog notices;
};

TEST_P(NewDatabase, HoldsEveryTableWithItsColumnsKeysAndIndexes) {
    const db::UpgradeResult r = makeNew();
    // Stops the test here: without a finished upgrade each comparison below would fail and bury
    // the real error text.
    ASSERT_TRUE(r.ok) << r.errorText;
    // On a new database the upgrade steps must really have been run, not just have been found
    // unnecessary.
    EXPECT_TRUE(r.ran);
    // The shop code must be the default one of makeNew, since it appears in a column default.
    const auto expected = expectedSchema(QStringLiteral("NEG01"), !isSqlite());
    // Equal only if listTables gives the names in ascending order and leaves out helper tables: on
    // the file engine ARTICOLI_TRGM exists as well, yet it is not among the expected ones.
    EXPECT_EQ(db::schema::listTables(conn()), QStringList(expected.keys()));
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // The three texts are columns, key and indexes, in that order. value() gives an empty
        // string where an entry is lacking, so a missing table shows up as a failed comparison and
        // not as a crash.
        const QStringList shape = shapeText(conn(), it.key());
        EXPECT_EQ(shape.value(0), it->columns) << it.key();
        EXPECT_EQ(shape.value(1), "key " + it->key) << it.key();
        EXPECT_EQ(shape.value(2), "indexes " + it->indexes) << it.key();
    }
}

TEST_P(NewDatabase, HoldsTheDeliveredAndUpgradeRows) {
    ASSERT_TRUE(makeNew().ok);
    // Comparing with a list of one also proves that a new database holds a single version row.
    EXPECT_EQ(queryRows(conn(), "SELECT MAJOR, MINOR, REVISION FROM VERSIONE"), QStringList{"4|1|12"});
    // The time stamp differs from run to run, so only its presence can be checked.
    EXPECT_EQ(queryRows(conn(), "SELECT COUNT(*) FROM VERSIONE WHERE U_MOD IS NOT NULL"), QStringList{"1"});
    // The counters read here start at 0, except NUMFATTPA, which starts as null. Code that counts
    // it up has to allow for that.
    EXPECT_EQ(queryRows(conn(), "SELECT NUMFAT, NUMSCO1, NUMSCO20, NUMDDT, NUMFATTPA FROM NUMERATORI"),
              QStringList{"0|0|0|0|<null>"});
    // The expected order is case-blind: G stands between conf and h, and Q comes last. Sorted by
    // bytes, the capitals G and Q would come first. The list is in parentheses because the macro
    // would otherwise split it at its commas.
    EXPECT_EQ(
        queryRows(conn(), "SELECT UDM_CODICE, UDM_DECIMALI FROM UDM ORDER BY UDM_CODICE"),
        (QStringList{"conf|0", "G|0", "h|2", "hg|2", "kg|3", "l|2", "m|2", "mc|2", "mq|2", "pz|0", "Q|2"}));
    // The delivered reasons with what the upgrade set on them, and the four it adds.
    EXPECT_EQ(
        queryRows(conn(),
                  "SELECT CA_CODICE, CA_M_Q_ESI, CASE WHEN CA_SISTEMA <> 0 THEN 'S' ELSE 'N' END, "
                  "COALESCE(CA_M_Q_EST, -9), CA_CLIFOR, CASE WHEN CA_DOCUMENTO <> 0 THEN 'D' ELSE '-' END, "
                  "CA_TIPODOC, CA_MAGCARICO FROM CAUSALIMAGAZZINO ORDER BY CA_CODICE"),
        (QStringList{"AI|-1|S|0|N|-|<null>|<null>", "AQ|1|S|-9|F|D|<null>|<null>",
                     "CI|1|S|0|N|-|<null>|<null>", "FB|0|S|0|C|D|F|0", "FD|0|S|0|C|D|F|0",
                     "OR|0|S|-9|F|D|<null>|<null>", "RA|1|S|-9|N|-|<null>|<null>",
                     "RD|-1|S|-9|N|-|<null>|<null>", "RF|-1|N|-9|F|D|<null>|<null>",
                     "VE|-1|S|-9|C|D|<null>|<null>", "VI|-1|N|-9|C|D|<null>|<null>"}));
    const QStringList methods =
        queryRows(conn(), "SELECT MP_CODICE, MP_DESCRIZIONE FROM MODALITAPAGAMENTOFE ORDER BY MP_CODICE");
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(methods.size(), 22);
    EXPECT_EQ(methods.first(), "MP01|contanti");
    // The list counts from 0 and is sorted by code, so position 14 is MP15. The text is read as
    // UTF-8 to bring the accented letter through intact.
    EXPECT_EQ(methods[14], QString::fromUtf8("MP15|giroconto su conti di contabilità speciale"));
    EXPECT_EQ(methods.last(), QString::fromUtf8("MP22|Trattenuta su somme già riscosse"));
    const QStringList natures = queryRows(conn(), "SELECT NA_CODICE FROM NATURA ORDER BY NA_CODICE");
    EXPECT_EQ(natures, (QStringList{"N1",   "N2",   "N2.1", "N2.2", "N3",   "N3.1", "N3.2", "N3.3",
                                    "N3.4", "N3.5", "N3.6", "N4",   "N5",   "N6",   "N6.1", "N6.2",
                                    "N6.3", "N6.4", "N6.5", "N6.6", "N6.7", "N6.8", "N6.9", "N7"}));
    // The longest texts are checked by length to show that they were not cut. LENGTH counts
    // characters, not bytes; 242 just fits the column's width of 250.
    EXPECT_EQ(queryRows(conn(), "SELECT LENGTH(NA_DESCRIZIONE) FROM NATURA WHERE NA_CODICE IN ('N6','N7') "
                                "ORDER BY NA_CODICE"),
              (QStringList{"182", "242"}));
    // This text contains an apostrophe, which must be doubled inside an SQL literal; exactly one
    // must arrive in the table.
    EXPECT_EQ(queryRows(conn(), "SELECT NA_DESCRIZIONE FROM NATURA WHERE NA_CODICE='N3.5'"),
              QStringList{"non imponibili - a seguito di dichiarazioni d'intento"});
    // TOT_PAGATO is turned into a letter because a true value is stored as -1 by the file engine
    // and as 1 by the server. A false value is 0 on both, so TOT_IN_CASSA can be read as it is.
    EXPECT_EQ(queryRows(conn(), "SELECT TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_IN_CASSA, TOT_GIORNI, "
                                "CASE WHEN TOT_PAGATO <> 0 THEN 'P' END FROM RDC_TOTALI"),
              QStringList{"9990|CARTA PREPAGATA|PREPAGATO|0|0|P"});
    // One notice covers the whole upgrade, however many steps it has, and it is closed exactly
    // once.
    EXPECT_EQ(notices.shown, QStringList{"Aggiornamento archivi in corso"});
    EXPECT_EQ(notices.closed, 1);
}

TEST_P(NewDatabase, TextComparesWithoutRegardToCaseAndKeepsItsWidth) {
    ASSERT_TRUE(makeNew().ok);
    conn().execute("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE) VALUES (?, ?)", {"Abc-1", "Vino Rosso"});
    // The search ignores case, but the text comes back in the spelling it was stored with.
    EXPECT_EQ(queryRows(conn(), "SELECT AR_CODICE FROM ARTICOLI WHERE AR_CODICE = 'ABC-1'"),
              QStringList{"Abc-1"});
    // Equality, LIKE and IN are tried separately, since case-blind behaviour of one operator does
    // not imply it for the others.
    EXPECT_EQ(queryRows(conn(), "SELECT AR_CODICE FROM ARTICOLI WHERE AR_DESCRIZIONE LIKE '%ROSSO%'"),
              QStringList{"Abc-1"});
    EXPECT_EQ(queryRows(conn(), "SELECT COUNT(*) FROM ARTICOLI WHERE AR_CODICE IN ('abc-1')"),
              QStringList{"1"});
    // The key is case-blind too: a second code differing in case is a duplicate.
    EXPECT_THROW(conn().execute("INSERT INTO ARTICOLI (AR_CODICE) VALUES ('ABC-1')"), db::DbError);
    // 20 characters fit the article code, 21 do not.
    EXPECT_NO_THROW(conn().execute("INSERT INTO ARTICOLI (AR_CODICE) VALUES (?)", {QString(20, 'x')}));
    // Text that is too long must raise an error; silently shortening it could make two different
    // codes equal.
    EXPECT_THROW(conn().execute("INSERT INTO ARTICOLI (AR_CODICE) VALUES (?)", {QString(21, 'y')}),
                 db::DbError);
    // The value has six characters for a width of five. The row is addressed in lower case
    // although it was stored as Abc-1: if the comparison minded case, no row would match, nothing
    // would be written and no error would come.
    EXPECT_THROW(conn().execute("UPDATE ARTICOLI SET AR_UDM_VEN = 'LITRI!' WHERE AR_CODICE = 'abc-1'"),
                 db::DbError);
    // Notes have no width.
    conn().execute("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_NOTE) VALUES ('NEG01', 'C1', ?)",
                   {QString(5000, 'n')});
    EXPECT_EQ(queryRows(conn(), "SELECT LENGTH(CF_NOTE) FROM CLIFOR"), QStringList{"5000"});
}

// The fill factor of the server's tables whose rows are rewritten in place.
const QStringList kRoomLeft{"articoli|fillfactor=50", "fidpunticli|fillfactor=50"};

// Search and storage aids whose statements may fail without stopping the
// start: made on a new database of either engine.
TEST_P(NewDatabase, HoldsTheSearchAndStorageAids) {
    ASSERT_TRUE(makeNew().ok);
    if (isSqlite()) {
        // This query lists all triggers of the database, so a trigger added anywhere else in the
        // schema must be added here too.
        EXPECT_EQ(queryRows(conn(), "SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
                  (QStringList{"ARTICOLI_TRGM_DELETE", "ARTICOLI_TRGM_INSERT", "ARTICOLI_TRGM_UPDATE"}));
        EXPECT_TRUE(conn().tableExists("ARTICOLI_TRGM"));
    } else {
        // Only the named indexes are asked for: a missing one fails the test, an additional one
        // does not. PostgreSQL folds unquoted names to lower case, hence the spelling.
        EXPECT_EQ(queryRows(conn(), "SELECT indexname FROM pg_indexes WHERE indexname IN "
                                    "('articoli_ar_codice_lower', 'articoli_ar_codice_trgm', "
                                    "'articoli_ar_descrizione_trgm', 'cassa_saldo', "
                                    "'clifor_elenco', 'magazzino_mg_codart_lower', "
                                    "'movimenti_righe_documento_lower', 'movimenti_righe_rv_codart_lower', "
                                    "'movimenti_testate_documento_lower') ORDER BY indexname"),
                  (QStringList{"articoli_ar_codice_lower", "articoli_ar_codice_trgm", "articoli_ar_descrizione_trgm",
                               "cassa_saldo", "clifor_elenco", "magazzino_mg_codart_lower",
                               "movimenti_righe_documento_lower", "movimenti_righe_rv_codart_lower",
                               "movimenti_testate_documento_lower"}));
        // Folded first, then compared by bytes: the other order would fold
        // no accented letter.
        EXPECT_EQ(queryRows(conn(), "SELECT indexdef LIKE '%(lower((rv_codart)::text) COLLATE \"C\")%' FROM "
                                    "pg_indexes WHERE indexname = 'movimenti_righe_rv_codart_lower'"),
                  QStringList{"true"});
        EXPECT_EQ(roomLeft(), kRoomLeft);
    }
}

// A database made before the room for in-place rewrites was left gets it
// at the next start; pages already written keep theirs.
TEST_P(NewDatabase, LeavesRoomForRewritesInADatabaseMadeBefore) {
    if (isSqlite()) GTEST_SKIP() << "server storage setting";
    // No room at all, and the sixth of a page the articles had before.
    for (const char* prima : {"100", "85"}) {
        // In the second round the database already exists, and this call runs on what the first
        // round left behind.
        ASSERT_TRUE(makeNew().ok);
        // RESET removes the option altogether and the table falls back to PostgreSQL's default of
        // 100, full pages. No fillfactor entry remains for roomLeft to report.
        conn().execute("ALTER TABLE FIDPUNTICLI RESET (fillfactor)");
        conn().execute(QString("ALTER TABLE ARTICOLI SET (fillfactor = %1)").arg(prima));
        // Makes sure the setting was really disturbed. Otherwise the last check would pass even if
        // the next start did nothing.
        ASSERT_NE(roomLeft(), kRoomLeft) << prima;
        // The version is already current at this point, so the room must be restored by a part of
        // the start that does not depend on a version change.
        ASSERT_TRUE(makeNew().ok);
        EXPECT_EQ(roomLeft(), kRoomLeft) << prima;
    }
}

// A start reads which aids are there and sends only what is missing: on a
// database that has them all nothing; one that lost some gets those back,
// and an index given up is dropped wherever it is still found.
TEST_P(NewDatabase, MakesOnlyTheLookupAidsThatAreMissing) {
    ASSERT_TRUE(makeNew().ok);
    // Both queries give lower-case names, so the same expected names serve for either engine.
    const QString indici = isSqlite() ? "SELECT lower(name) FROM sqlite_master WHERE type = 'index' ORDER BY 1"
                                      : "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                                        "ORDER BY 1";
    // The complete set of indexes, to compare with after the repair.
    const QStringList tutti = queryRows(conn(), indici);
    // The returned list names what was made or dropped; an empty one means that no work was
    // needed.
    EXPECT_EQ(db::schema::ensureLookupIndexes(conn()), QStringList());

    conn().execute("DROP INDEX CLIFOR_CF_CARD");
    conn().execute("DROP INDEX MOVIMENTI_TESTATE_TV_CODPV_TV_TIPODOC_TV_TAVOLO");
    // This is the index given up. The current schema has FIDPUNTICLI_CLIENTE_ID instead, which
    // begins with the same two columns.
    conn().execute("CREATE INDEX FIDPUNTICLI_CLIENTE ON FIDPUNTICLI (FP_CF_CODPV, FP_CLIENTE)");
    // The list mixes both directions: clifor_cf_card and the movimenti_testate index are expected
    // because they are made again, fidpunticli_cliente because it is dropped.
    QStringList attesi{"clifor_cf_card", "fidpunticli_cliente", "movimenti_testate_tv_codpv_tv_tipodoc_tv_tavolo"};
    if (isSqlite()) {
        // Three triggers and one table are removed here, but the repair reports them as the single
        // entry `trigrams`.
        for (const char* t : {"ARTICOLI_TRGM_INSERT", "ARTICOLI_TRGM_DELETE", "ARTICOLI_TRGM_UPDATE"})
            conn().execute(QString("DROP TRIGGER %1").arg(t));
        conn().execute("DROP TABLE ARTICOLI_TRGM");
        attesi << "trigrams";
    } else {
        conn().execute("DROP INDEX CASSA_SALDO");
        // A storage setting is reported as table and option joined by a colon, to tell it from an
        // index name.
        conn().execute("ALTER TABLE ARTICOLI RESET (fillfactor)");
        attesi << "cassa_saldo"
               << "articoli:fillfactor";
    }
    QStringList fatti = db::schema::ensureLookupIndexes(conn());
    // Both lists are sorted because the order in which the aids are made is not part of what is
    // promised.
    fatti.sort();
    attesi.sort();
    EXPECT_EQ(fatti, attesi);
    // Checks both effects at once: the lost indexes are back, and the given-up one is gone, as it
    // was not in the first list.
    EXPECT_EQ(queryRows(conn(), indici), tutti);
    if (isSqlite()) {
        EXPECT_TRUE(conn().tableExists("ARTICOLI_TRGM"));
    } else {
        EXPECT_EQ(roomLeft(), kRoomLeft);
    }
    // A repair must leave nothing for the next start; otherwise the same statements would be sent
    // every time.
    EXPECT_EQ(db::schema::ensureLookupIndexes(conn()), QStringList());
}

// A server database made with the case-blind index of the rows' article
// code gets the folded one at its next start and then loses the old one,
// once; the old one stays while the new one cannot be made. The file engine
// keeps its own.
TEST_P(NewDatabase, ReplacesTheCaseBlindArticleIndexOfTheRowsOnce) {
    ASSERT_TRUE(makeNew().ok);
    const QString indici = isSqlite() ? "SELECT lower(name) FROM sqlite_master WHERE type = 'index' AND "
                                        "tbl_name = 'MOVIMENTI_RIGHE' ORDER BY 1"
                                      : "SELECT indexname FROM pg_indexes WHERE tablename = 'movimenti_righe' "
                                        "ORDER BY 1";
    if (isSqlite()) {
        // The second name is the index SQLite itself makes for the table's primary key.
        EXPECT_EQ(queryRows(conn(), indici), (QStringList{"movimenti_righe_rv_codart", "sqlite_autoindex_movimenti_righe_1"}));
        return;
    }
    // The state to be reached again at the end, with the folded index present and the old one
    // absent.
    const QStringList nuovo = queryRows(conn(), indici);
    ASSERT_TRUE(nuovo.contains("movimenti_righe_rv_codart_lower"));
    ASSERT_FALSE(nuovo.contains("movimenti_righe_rv_codart"));
    // The two codes differ in the case of an accented letter too, which folding of plain ASCII
    // letters would not bring together. The rows exist before the index is rebuilt, so it has to
    // cover data already stored.
    conn().execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART) VALUES ('NEG01', 1, 1, ?), "
                   "('NEG01', 1, 2, ?)",
                   {QString::fromUtf8("Caffè"), QString::fromUtf8("CAFFÈ")});

    // As it was made before; something else holding the new index's name
    // keeps the old one.
    conn().execute("DROP INDEX MOVIMENTI_RIGHE_RV_CODART_LOWER");
    conn().execute("CREATE INDEX MOVIMENTI_RIGHE_RV_CODART ON MOVIMENTI_RIGHE (RV_CODART)");
    // In PostgreSQL tables and indexes of a schema share one set of names, so this table makes it
    // impossible to create the index.
    conn().execute("CREATE TABLE MOVIMENTI_RIGHE_RV_CODART_LOWER (X INT)");
    // The failure must not come out as an exception, and the old index must survive it. Were it
    // dropped first, the article code would be left without an index.
    db::schema::ensureLookupIndexes(conn());
    EXPECT_TRUE(queryRows(conn(), indici).contains("movimenti_righe_rv_codart"));
    conn().execute("DROP TABLE MOVIMENTI_RIGHE_RV_CODART_LOWER");

    QStringList fatti = db::schema::ensureLookupIndexes(conn());
    fatti.sort();
    // One name stands for the old index dropped, the other for the new one made, both in the same
    // call.
    EXPECT_EQ(fatti, (QStringList{"movimenti_righe_rv_codart", "movimenti_righe_rv_codart_lower"}));
    EXPECT_EQ(queryRows(conn(), indici), nuovo);
    // The replacement happens once; a further start finds nothing to do.
    EXPECT_EQ(db::schema::ensureLookupIndexes(conn()), QStringList());
    // The condition has the same form as the indexed expression, as PostgreSQL requires for using
    // such an index. The searched caffÈ and the stored Caffè and CAFFÈ all fold to caffè, so both
    // rows are counted.
    EXPECT_EQ(queryRows(conn(), "SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE lower(RV_CODART::text) COLLATE \"C\" = "
                                "lower(CAST(? AS text)) COLLATE \"C\"",
                        {QString::fromUtf8("caffÈ")}),
              QStringList{"2"});
}

TEST_P(NewDatabase, StoresTrueAsEachEngineDoesAndAmountsToFourDecimals) {
    ASSERT_TRUE(makeNew().ok);
    // AR_HASDB is left out on purpose of the column list, so that its default can be read back
    // below.
    conn().execute("INSERT INTO ARTICOLI (AR_CODICE, AR_ISSERVICE, AR_PREZZO) VALUES ('A', ?, ?)",
                   {true, QVariant::fromValue(Currency::fromDecimalText("1234.5678"))});
    // True is -1 in the file and 1 on the server. Queries meant for both engines therefore test
    // such a column with `<> 0`, never with `= 1`.
    EXPECT_EQ(queryRows(conn(), "SELECT AR_ISSERVICE, AR_HASDB, AR_PREZZO FROM ARTICOLI"),
              QStringList{isSqlite() ? "-1|0|1234.5678" : "1|0|1234.5678"});
    // Reading the amount back is not enough: a bound amount must also be equal to the stored one
    // inside the database, with all four decimals.
    EXPECT_EQ(conn()
                  .scalar("SELECT COUNT(*) FROM ARTICOLI WHERE AR_PREZZO = ? AND AR_ISSERVICE <> 0",
                          {QVariant::fromValue(Currency::fromDecimalText("1234.5678"))})
                  .toInt(),
              1);
}

TEST_P(NewDatabase, RunningTheUpgradeAgainChangesNothing) {
    ASSERT_TRUE(makeNew().ok);
    // Taken after the first upgrade as the reference for both repetitions below.
    const QStringList before = snapshot(conn());

    // The same version: nothing runs, nothing is shown.
    NoticeLog again;
    // The upgrade is called directly here, without the rest of the start, and reports to a log of
    // its own so that the first run's notice is not counted.
    const db::UpgradeResult same = db::AggiornaDatabase(conn(), upgradeContext("NEG01", &again));
    EXPECT_TRUE(same.ok);
    EXPECT_FALSE(same.ran);
    EXPECT_TRUE(again.shown.isEmpty());
    EXPECT_EQ(snapshot(conn()), before);

    // A later version runs every step again: only its version row is new.
    db::UpgradeContext later = upgradeContext("NEG02", &again);
    // One revision above the current 4.1.12 is enough for the steps to run again. The shop code
    // differs as well, so a step that wrote it anew into anything the snapshot reads would be
    // noticed.
    later.version = {4, 1, 13};
    const db::UpgradeResult next = db::AggiornaDatabase(conn(), later);
    ASSERT_TRUE(next.ok) << next.errorText;
    EXPECT_TRUE(next.ran);
    // The log is the one used for the run at the same version, so a total of one also confirms
    // that the earlier run added nothing.
    EXPECT_EQ(again.shown.size(), 1);
    // The new version row is the one permitted difference. With it removed, the two snapshots must
    // match completely.
    conn().execute("DELETE FROM VERSIONE WHERE REVISION = 13");
    QStringList after = snapshot(conn());
    EXPECT_EQ(after, before);
}

// A TEST_P suite runs only once it is instantiated with parameters, so the tests above depend on
// this line.
BN_ON_BOTH_ENGINES(NewDatabase);

TEST(NewSqliteDatabase, AMissingFileIsCreatedAndBroughtToTheCurrentVersion) {
    // The directory is deleted with this object. It is declared before the connection and is
    // therefore destroyed after it.
    QTemporaryDir dir;
    const QString file = dir.path() + "/nuovo.db";
    const QString cs = db::sqliteConnectionString(file);
    // Has to be asked while the file is still missing: the answer depends on whether it exists, as
    // the last check shows.
    const QString creating = db::schema::connectionStringCreatingDatabase(cs);
    EXPECT_NE(creating, cs);
    db::Connection conn;
    // The plain string must not create a file. A mistyped path would otherwise open an empty
    // database without a word.
    EXPECT_THROW(conn.open(cs), db::DbError);
    // The same connection object is used again, so a failed open must leave it fit for another
    // attempt.
    conn.open(creating);
    const db::UpgradeResult r = db::schema::prepareDatabase(conn, upgradeContext("NEG01"));
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(queryRows(conn, "SELECT MAJOR, MINOR, REVISION FROM VERSIONE"), QStringList{"4|1|12"});
    // An existing file is opened as it is.
    EXPECT_EQ(db::schema::connectionStringCreatingDatabase(cs), cs);
}

// The same schema on both engines, table by table and column by column.
TEST(SchemaAcrossEngines, BothEnginesHoldTheSameTablesColumnsKeysAndIndexes) {
    db::Connection::setLockWaitMs(2000);
    TestDatabase lite(Engine::SQLite), pg(Engine::PostgreSQL);
    // A server that is not set up skips the test, while one that is set up but cannot be used
    // fails it in the next line.
    if (pg.notConfigured()) GTEST_SKIP() << pg.problem().toStdString();
    ASSERT_TRUE(lite.problem().isEmpty() && pg.problem().isEmpty()) << pg.problem().toStdString();
    auto a = lite.connect();
    auto b = pg.connect();
    // Both databases get the same shop code because it becomes a column default; different codes
    // would show up as a difference in RELAZIONIDOCUMENTI.
    ASSERT_TRUE(db::schema::prepareDatabase(*a, upgradeContext("NEG01")).ok);
    ASSERT_TRUE(db::schema::prepareDatabase(*b, upgradeContext("NEG01")).ok);
    const QStringList tables = db::schema::listTables(*a);
    EXPECT_EQ(db::schema::listTables(*b), tables);
    for (const QString& t : tables) {
        const db::schema::TableShape sa = db::schema::describeTable(*a, t);
        const db::schema::TableShape sb = db::schema::describeTable(*b, t);
        // Ends the test on a different number of columns, since the loop below uses one index for
        // both lists.
        ASSERT_EQ(sa.columns.size(), sb.columns.size()) << t;
        for (int i = 0; i < sa.columns.size(); ++i)
            EXPECT_EQ(columnText(sa.columns[i]), columnText(sb.columns[i])) << t;
        // The columns have been compared one by one above, so the first text is dropped. What
        // remains is the key at position 0 and the indexes at position 1.
        const QStringList file = shapeText(*a, t).mid(1);
        // Not constant, because for MOVIMENTI_RIGHE the index text is replaced by the file's. That
        // happens only when both sides read exactly as expected, so any other difference in that
        // table still fails.
        QStringList server = shapeText(*b, t).mid(1);
        // The server finds the rows by the folded article code, an index
        // over an expression that is not listed here.
        if (t == QLatin1String("MOVIMENTI_RIGHE") && server.value(1) == QLatin1String("indexes ") &&
            file.value(1) == QLatin1String("indexes MOVIMENTI_RIGHE_RV_CODART(RV_CODART)"))
            server[1] = file[1];
        EXPECT_EQ(file, server) << t;
    }
    // The delivered and upgrade rows are the same too.
    for (const char* sql :
         {"SELECT UDM_CODICE, UDM_DESCRIZIONE, UDM_DECIMALI FROM UDM ORDER BY UDM_CODICE",
          "SELECT CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CASE WHEN CA_SISTEMA <> 0 THEN 1 ELSE 0 END, "
          "CA_CLIFOR, "
          "CA_TIPODOC FROM CAUSALIMAGAZZINO ORDER BY CA_CODICE",
          "SELECT * FROM MODALITAPAGAMENTOFE ORDER BY MP_CODICE", "SELECT * FROM NATURA ORDER BY NA_CODICE",
          "SELECT TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE FROM RDC_TOTALI",
          "SELECT MAJOR, MINOR, REVISION FROM VERSIONE"})
        EXPECT_EQ(queryRows(*a, sql), queryRows(*b, sql)) << sql;
}

} // namespace
} // namespace bn::test
