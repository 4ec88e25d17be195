/*
 * Checks the in-memory invoice model: which child blocks exist without being made by the caller,
 * how name fields clean what is assigned to them, and how the collections store, find and remove
 * elements. Lists and elements are held by shared pointers, so several tests look at whether two
 * holders see the same object or separate ones. The collections count positions from 1 and report
 * misuse by throwing RuntimeError, whose number the helper errore turns into a value to compare.
 */
#include "einvoice/ModelloFE.h"

#include <gtest/gtest.h>

#include <functional>

namespace bn::fe {
namespace {

// Runs f and gives the number of the RuntimeError it throws, or 0 when it throws nothing. Any
// other exception type passes through and fails the test.
int errore(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

TEST(ModelloFE, ChildrenAreMadeWithTheParentOrOnRead) {
    FatturaElettronicaBody body;
    EXPECT_EQ(body.DatiBeniServizi->DettaglioLinee->Count(), 0);
    // Two reads must give one object; a list made anew on each read would lose what was added
    // through the first.
    EXPECT_EQ(body.DatiBeniServizi->DettaglioLinee.get(), body.DatiBeniServizi->DettaglioLinee.get());
    ASSERT_NE(body.DatiGenerali->DatiTrasporto, nullptr);
    // These two blocks stay null until someone sets them, so code that uses them has to check
    // first, unlike the blocks above.
    EXPECT_EQ(body.DatiGenerali->DatiTrasporto->DatiAnagraficiVettore, nullptr);
    EXPECT_EQ(body.DatiGenerali->DatiTrasporto->IndirizzoResa, nullptr);

    // A collection written null is made again on its next read.
    body.DatiPagamento = nullptr;
    EXPECT_NE(body.DatiPagamento.get(), nullptr);

    FatturaElettronicaHeader header;
    EXPECT_NE(header.DatiTrasmissione->IdTrasmittente, nullptr);
    EXPECT_NE(header.CedentePrestatore->IscrizioneRea, nullptr);
    EXPECT_NE(header.CessionarioCommittente->DatiAnagrafici->Anagrafica, nullptr);
    EXPECT_EQ(header.CedentePrestatore->IscrizioneRea->CapitaleSociale, Currency());
}

TEST(ModelloFE, NamesAreTrimmedAndCut) {
    const QString cento(100, QLatin1Char('x'));
    const QString sessantuno = QStringLiteral("A") + QString(60, QLatin1Char('b'));
    AnagraficaType a;
    a.Nome = QStringLiteral("  Mario  ");
    EXPECT_EQ(QString(a.Nome), QStringLiteral("Mario"));
    a.Denominazione = cento;
    EXPECT_EQ(QString(a.Denominazione), cento.left(80));
    a.Cognome = sessantuno;
    EXPECT_EQ(QString(a.Cognome), sessantuno.left(60));
    a.Denominazione = QStringLiteral(" Alfa  Beta ");
    EXPECT_EQ(QString(a.Denominazione), QStringLiteral("Alfa  Beta"));
    // Blanks count before the cut, as the text is trimmed first.
    a.Nome = QString(5, QLatin1Char(' ')) + QString(70, QLatin1Char('n'));
    // 75 characters come in, trimming leaves 70 and the cut 60; cutting first would have left 55.
    EXPECT_EQ(a.Nome.testo().size(), 60);
    a.Titolo = QStringLiteral("  Dott.  ");
    EXPECT_EQ(a.Titolo, QStringLiteral("  Dott.  "));
}

TEST(ModelloFE, LinesKeepTheChildrenTheyAreGivenOrGetEmptyOnes) {
    DettaglioLinee linee;
    const auto& vuota = linee.Add(1, {}, nullptr, QStringLiteral("a"), 1, {}, {}, {}, 1, nullptr, Currency(), 22, {},
                                  {}, {}, nullptr);
    ASSERT_NE(vuota->CodiceArticolo.get(), nullptr);
    EXPECT_EQ(vuota->CodiceArticolo->Count(), 0);
    EXPECT_EQ(vuota->ScontoMaggiorazioneDettaglio->Count(), 0);
    ASSERT_NE(vuota->AltriDatiGestionali, nullptr);
    EXPECT_TRUE(vuota->AltriDatiGestionali->TipoDato.isEmpty());

    auto codici = std::make_shared<CodiceArticolo>();
    auto altri = std::make_shared<AltriDatiGestionaliType>();
    // Both lines receive the same two objects and keep them uncopied: the code added to codici
    // afterwards shows in each. Lines that need codes of their own must be given separate lists.
    const auto l2 = linee.Add(2, {}, codici, {}, 0, {}, {}, {}, 0, nullptr, Currency(), 0, {}, {}, {}, altri);
    const auto l3 = linee.Add(3, {}, codici, {}, 0, {}, {}, {}, 0, nullptr, Currency(), 0, {}, {}, {}, altri);
    codici->Add(QStringLiteral("EAN"), QStringLiteral("8001234567890"));
    EXPECT_EQ(l2->CodiceArticolo->Count(), 1);
    EXPECT_EQ(l3->CodiceArticolo->Item(1)->CodiceValore, QStringLiteral("8001234567890"));
    EXPECT_EQ(l2->AltriDatiGestionali, l3->AltriDatiGestionali);
    EXPECT_NE(vuota->CodiceArticolo.get(), codici);
}

TEST(ModelloFE, ReferencesEachGetTheirOwnLineList) {
    DatiGeneraliType g;
    const auto o1 = g.DatiOrdineAcquisto->Add(QStringLiteral("1"), {}, {}, {}, {}, {});
    const auto o2 = g.DatiOrdineAcquisto->Add(QStringLiteral("2"), {}, {}, {}, {}, {});
    const auto d1 = g.DatiDDT->Add(QStringLiteral("15"), QStringLiteral("2019-07-01"));
    const auto d2 = g.DatiDDT->Add(QStringLiteral("16"), QStringLiteral("2019-07-02"));
    // Numbers go in on the first element of each list only; a line list shared between elements
    // would show them in the second as well.
    o1->RiferimentoNumeroLinea->Add(3);
    d1->RiferimentoNumeroLinea->Add(4);
    EXPECT_EQ(o2->RiferimentoNumeroLinea->Count(), 0);
    EXPECT_EQ(d2->RiferimentoNumeroLinea->Count(), 0);
    // The leading line number of a linked invoice is not kept.
    const auto f = g.DatiFattureCollegate->Add(7, QStringLiteral("F1"), {}, {}, {}, {}, {});
    EXPECT_EQ(f->RiferimentoNumeroLinea->Count(), 0);
    EXPECT_EQ(f->IdDocumento, QStringLiteral("F1"));
}

TEST(ModelloFE, WritingANewListEmptiesWhatReadersSee) {
    DatiGeneraliType g;
    g.DatiContratto->Add(QStringLiteral("C1"), {}, {}, {}, {}, {});
    // Keeps the old list alive beside the model. The assignment below swaps the pointer and does
    // not empty the list, so a holder of the old one still has its element C1.
    const std::shared_ptr<DatiContratto> vecchia = g.DatiContratto;
    g.DatiContratto = std::make_shared<DatiContratto>();
    EXPECT_EQ(g.DatiContratto->Count(), 0);
    EXPECT_EQ(vecchia->Count(), 1);
}

// The collection rules, on a keyed list and on one without keys.
TEST(ModelloFE, CollectionsAddFindRemoveAndFailWithTheRunTimeNumbers) {
    StringEnumCollection lista;
    lista.Add(QStringLiteral("Fattura"), QStringLiteral("TD01"));
    lista.Add(QStringLiteral("Nota di credito"), QStringLiteral("TD04"));
    lista.Add(QStringLiteral("Nota di debito"), QStringLiteral("TD05"));

    EXPECT_EQ(lista.Item(QStringLiteral("td01"))->Description, QStringLiteral("Fattura"));
    EXPECT_EQ(lista.Item(IndiceChiave(QStringLiteral("Td04")))->Key, QStringLiteral("TD04"));
    EXPECT_EQ(lista.Item(IndiceChiave(3))->Key, QStringLiteral("TD05"));

    struct Caso {
        const char* cosa;
        std::function<void()> azione;
        int numero;
    };
    // 457 is a repeated key, 5 an unknown key and 9 a position outside 1 to Count, here 3. Keys
    // compare without case, so Td01 collides with TD01.
    const std::vector<Caso> casi = {
        {"repeated key, other case", [&] { lista.Add(QStringLiteral("x"), QStringLiteral("Td01")); }, 457},
        {"missing key", [&] { lista.Item(QStringLiteral("TD99")); }, 5},
        {"position 0", [&] { lista.Item(0); }, 9},
        {"position past the end", [&] { lista.Item(4); }, 9},
        {"remove missing key", [&] { lista.Remove(QStringLiteral("TD99")); }, 5},
        {"remove position 4", [&] { lista.Remove(4); }, 9},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(errore(c.azione), c.numero) << c.cosa;
        // A refused call must leave the list as it was; the rows after it rely on three elements.
        EXPECT_EQ(lista.Count(), 3) << c.cosa;
    }

    // Positions close up after a removal and new elements go last: TD01 TD04 TD05 becomes TD04
    // TD05, then TD04 TD05 TD01, and without TD04 it ends as TD05 TD01. Key lookup has to follow
    // these shifts.
    lista.Remove(1);
    EXPECT_EQ(lista.Item(1)->Key, QStringLiteral("TD04"));
    EXPECT_EQ(errore([&] { lista.Item(QStringLiteral("TD01")); }), 5);
    // The key of a removed element may be used again; later keys still resolve.
    lista.Add(QStringLiteral("Fattura"), QStringLiteral("TD01"));
    EXPECT_EQ(lista.Item(QStringLiteral("TD05"))->Description, QStringLiteral("Nota di debito"));
    lista.Remove(QStringLiteral("td04"));
    EXPECT_EQ(lista.Item(QStringLiteral("TD01")), lista.Item(2));

    QStringList ordine;
    for (const auto& e : lista)
        ordine << e->Key;
    EXPECT_EQ(ordine, (QStringList{QStringLiteral("TD05"), QStringLiteral("TD01")}));

    DatiRiepilogo senzaChiavi;
    const auto r = senzaChiavi.Add(22, {}, Currency(), Currency(), Currency::fromInt(100), Currency::fromInt(22), {},
                                   {});
    EXPECT_EQ(senzaChiavi.Item(1), r);
    // Elements added without a key are reached by position; a lookup by key fails with 5, as for
    // an unknown key.
    EXPECT_EQ(errore([&] { senzaChiavi.Item(QString()); }), 5);

    ScontoMaggiorazione conChiave;
    conChiave.Add(QStringLiteral("SC"), 10, Currency(), QStringLiteral("a"));
    conChiave.Add(QStringLiteral("MG"), 0, Currency(), QString());
    // The clash comes in spite of the different percentages, 5 and 10; the last texts differ only
    // in case.
    EXPECT_EQ(errore([&] { conChiave.Add(QStringLiteral("SC"), 5, Currency(), QStringLiteral("A")); }), 457);
    EXPECT_EQ(conChiave.Count(), 2);
}

TEST(ModelloFE, AnElementReadByItemIsTheStoredOne) {
    DettaglioPagamento dettagli;
    dettagli.Add(QStringLiteral("MP01"), {}, Currency::fromInt(50), {}, {}, {}, {});
    // Item hands out the stored element, not a copy, so this assignment changes the list itself
    // and the next Item reads 45.
    dettagli.Item(1)->ImportoPagamento = Currency::fromInt(45);
    EXPECT_EQ(dettagli.Item(1)->ImportoPagamento, Currency::fromInt(45));

    DatiPagamento pagamenti;
    auto lista = std::make_shared<DettaglioPagamento>();
    const auto p = pagamenti.Add(QStringLiteral("TP02"), lista);
    EXPECT_EQ(p->DettaglioPagamento.get(), lista);
    const auto senza = pagamenti.Add(QStringLiteral("TP01"), nullptr);
    EXPECT_EQ(senza->DettaglioPagamento->Count(), 0);
}

} // namespace
} // namespace bn::fe
