// The print run: the order of the host's events for each scenario, sheets
// and modules, copies, and the control's own messages.
#include "components/vistora/VantuPreview.h"
#include "components/vistora/frmReport.h"

#include "tests/components/vistora/VistoraFixture.h"
#include "tests/support/ScriptedMessages.h"

#include <QPrinter>

namespace bn::vistora {
namespace {

// The recording surface keeps positions in twips, while definitions and expectations are written
// in millimetres, so an expected position is multiplied by k.
constexpr double k = TwipsPerMm;

// Three lines of 5 mm fill the body (30 to 50 mm).
QStringList definition(const QStringList& modules = {"MOD, 0, 0"}) {
    // The module lines come first, then head, body, running tail and last tail. An empty list
    // gives a definition with no MOD line at all. Titolo, Desc and Totale have no value here: the
    // handlers set in run fill them, so finding their text on a sheet shows that the event was
    // raised and its value drawn.
    return modules + QStringList{"-TESTA",
                                 "CAMPO, 10, 10, Titolo",
                                 "CAMPO, 180, 10, #PAGE",
                                 "-CORPO",
                                 "RIGHE, 30, 50, 5",
                                 "FIELD, 10, 0, 30, 0, Desc",
                                 "-PIEDE",
                                 "TESTO, 10, 60, segue",
                                 "-PIEDEULTIMAPAGINA",
                                 "CAMPO, 10, 60, Totale"};
}

// Engine, surface and events live as long as one test, and a test may call run several times. Each
// layout leaves only its own sheets on the surface, but events.log keeps growing, so a test that
// checks the log after a second run must clear it first.
class PrintRunTest : public test::VistoraFixture {
protected:
    // Lays out the definition with `lines` body lines, the last one setting
    // NoMoreLines.
    void run(const QStringList& def, const QStringList& lines) {
        // The definition is written over the same test.mod each time and read again, so a run
        // starts from the definition just passed in.
        read(def);
        int next = 0;
        // The title is set once, at the start, and the pages that follow keep it: the two-page
        // case finds it on both sheets.
        events.onStart = [](std::shared_ptr<Head>& h, std::shared_ptr<Tail>&) {
            h->Fields()->find("Titolo")->Value = QStringLiteral("Fattura");
        };
        // The counter is copied into the handler and advances there, while lines is held by
        // reference. The handler therefore serves only the layOut call below, and the next run
        // replaces it with a fresh one that counts from zero.
        events.onBodyLine = [&, next](Body& b, bool& noMore) mutable {
            if (next < lines.size()) b.Fields()->find("Desc")->Value = lines[next];
            ++next;
            // The flag goes up together with the last line, not one call later, and that line is
            // still printed. With three lines the third call takes next from 2 to 3 and sets it.
            // An empty list sets it on the first call, with Desc left unfilled.
            if (next >= lines.size()) noMore = true;
        };
        events.onLastTail = [](Tail& t) { t.Fields()->find("Totale")->Value = QStringLiteral("fine"); };
        engine.layOut(surface, events);
    }
    // The numbers start at 1, so with three lines to a page "riga 4" is the first line of the
    // second page.
    static QStringList numbered(int n) {
        QStringList lines;
        for (int i = 1; i <= n; ++i)
            lines << QStringLiteral("riga %1").arg(i);
        return lines;
    }
    // Sheets count from 0, and a sheet that does not exist makes at() throw. The whole text must
    // match, so "2" finds a page number and not "riga 2". The first match in drawing order is
    // returned, or null, and the pointer refers to the surface's own items, so it must not be kept
    // across another layout.
    const DrawItem* find(int sheet, const QString& text) const {
        for (const DrawItem& item : surface.sheets().at(static_cast<size_t>(sheet)).items) {
            if (item.text == text) return &item;
        }
        return nullptr;
    }
    test::ScriptedEvents events;
};

// The exact log fixes both the order and the number of events. A page that ends with lines still
// to come is closed by the tail event and followed by a new header; the page that holds the last
// line gets the last tail event instead.
TEST_F(PrintRunTest, TheEventsComeInTheOrderOfEachScenario) {
    struct Case {
        const char* name;
        int lines;
        QStringList log;
        int sheets;
    };
    const std::vector<Case> cases = {
        {"the last line comes with the first event", 1, {"start", "header", "line", "lasttail"}, 1},
        {"the page fills exactly on the last line", 3, {"start", "header", "line", "line", "line", "lasttail"}, 1},
        {"two pages",
         5,
         {"start", "header", "line", "line", "line", "tail", "header", "line", "line", "lasttail"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The events object is shared by the cases, so without this the second log would begin
        // with the first one's entries.
        events.log.clear();
        run(definition(), numbered(c.lines));
        EXPECT_EQ(events.log, c.log);
        EXPECT_EQ(surface.sheetCount(), c.sheets);
    }
    // The pages of the last case: the head on both, the running tail on the
    // first, the last tail and its total on the second.
    EXPECT_TRUE(find(0, "Fattura") && find(1, "Fattura"));
    // The running tail's text is fixed in the definition and needs no handler, so its presence
    // depends only on which tail was chosen for the page.
    EXPECT_TRUE(find(0, "segue"));
    EXPECT_FALSE(find(1, "segue"));
    EXPECT_TRUE(find(1, "fine"));
    EXPECT_TRUE(find(1, "2")); // the page number
    // The fourth line opens the second page, so it stands at the body's start, 30 mm, and does not
    // go on from the position reached on the first page.
    EXPECT_NEAR(find(1, "riga 4")->y, 30 * k, 0.01);
}

// No handler is set, so nothing ever raises the flag that ends the lines. The engine has to stop
// by itself after a line event that left the body fields empty, or the run would have no end.
TEST_F(PrintRunTest, AHostThatFillsNoBodyFieldGetsOnePage) {
    read(definition());
    engine.layOut(surface, events);
    EXPECT_EQ(events.log, (QStringList{"start", "header", "line", "lasttail"}));
    EXPECT_EQ(surface.sheetCount(), 1);
}

// The flag is already up when the second line is cut, yet the first page closes with the running
// tail, because the rest of the text still needs a page. That rest is drawn after the new header
// without asking the host for a line, and only then does the last tail come.
TEST_F(PrintRunTest, ALineCutAtTheBodyEndGoesOnWithoutAnEvent) {
    // Five wrapped lines from 35 mm: four fit (35 to 47), the fifth goes over.
    const QString longText = QStringLiteral("uno due tre quattro cinque sei sette otto");
    run(definition(), {"prima", longText});
    EXPECT_EQ(events.log, (QStringList{"start", "header", "line", "line", "tail", "header", "lasttail"}));
    ASSERT_EQ(surface.sheetCount(), 2);
    // A wrapped piece keeps the space at which it was broken, so the expected texts end with one;
    // the final piece has none.
    EXPECT_TRUE(find(0, "uno due ") && find(0, "cinque sei "));
    EXPECT_FALSE(find(0, "sette otto"));
    ASSERT_TRUE(find(1, "sette otto"));
    EXPECT_NEAR(find(1, "sette otto")->y, 30 * k, 0.01);

    // With more lines after it, the next line starts one millimetre lower.
    events.log.clear();
    // Now the flag is not yet up when the text is cut, so the second page first draws the rest and
    // then raises a line event for "dopo".
    run(definition(), {"prima", longText, "dopo"});
    EXPECT_EQ(events.log,
              (QStringList{"start", "header", "line", "line", "tail", "header", "line", "lasttail"}));
    // The rest takes one line of the 5 mm body line (30 to 35), then one
    // millimetre more.
    EXPECT_NEAR(find(1, "dopo")->y, 36 * k, 0.01);
}

TEST_F(PrintRunTest, AFieldThatCannotStartInsideTheBodyIsNotCarriedForEver) {
    // Its top lies 30 mm into a line, below the body's end even on a fresh
    // page: it is cut once, then dropped at the top of the next page.
    QStringList def = definition();
    // With the line starting at 30 mm the field would begin at 60 mm, past the body's end at 50. A
    // new page gives the same sum, so carrying it over again could never succeed.
    def.replace(def.indexOf("FIELD, 10, 0, 30, 0, Desc"), "FIELD, 10, 30, 30, 0, Desc");
    run(def, {"mai stampata"});
    // The second header proves that the field was carried over once; the last tail straight after
    // it proves that it was then given up.
    EXPECT_EQ(events.log, (QStringList{"start", "header", "line", "tail", "header", "lasttail"}));
    EXPECT_EQ(surface.sheetCount(), 2);
    EXPECT_FALSE(find(0, "mai stampata") || find(1, "mai stampata"));
}

TEST_F(PrintRunTest, ModulesShareASheetAndANewSheetStartsAfterTheLast) {
    // Seven lines at three to a page make three pages. The two module positions take pages 1 and
    // 2, and page 3 starts again at the first position on a new sheet.
    run(definition({"MOD, 0, 0", "MOD, 0, 148"}), numbered(7));
    ASSERT_EQ(surface.sheetCount(), 2);
    // Pages 1 and 2 on sheet 1, the second 148 mm lower; page 3 on sheet 2.
    std::vector<double> titles;
    for (const DrawItem& item : surface.sheets()[0].items) {
        // Two pages share this sheet, so the title is there twice. find would return only the
        // first, hence the loop over the items.
        if (item.text == "Fattura") titles.push_back(item.y);
    }
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NEAR(titles[1] - titles[0], 148 * k, 0.1);
    EXPECT_TRUE(find(0, "riga 6"));
    EXPECT_TRUE(find(1, "riga 7"));
    // The third page is printed as number 2, since the number follows the sheet and not the
    // module.
    EXPECT_TRUE(find(0, "1") && find(1, "2")); // one page number per sheet
}

TEST_F(PrintRunTest, WithoutModuleLinesEveryPageHasASheetOfItsOwn) {
    // The empty list removes the MOD lines, so each page starts unshifted: the title stands at the
    // 10 mm of its own definition on all three sheets.
    run(definition({}), numbered(7));
    EXPECT_EQ(surface.sheetCount(), 3);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(find(s, "Fattura"));
        EXPECT_NEAR(find(s, "Fattura")->y, 10 * k, 0.01);
    }
    // Many pages: no module slot runs out.
    run(definition({}), numbered(330));
    // 330 lines at three to a page give 110 pages, and as many sheets.
    EXPECT_EQ(surface.sheetCount(), 110);
}

// The second copy repeats what was drawn for the first, one band lower, and the host is not asked
// again. Were the events raised for each copy, a host that reads its next record in the line event
// would run through its data twice as fast.
TEST_F(PrintRunTest, CopiesPerPageDrawEverythingTwiceButRaiseEventsOnce) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(dir.path() + QStringLiteral("/logo.png")));
    // The LOGO line names the picture without a folder, so the engine needs the data folder to
    // find it.
    engine.DataPath = dataPath();
    // The two extra lines follow the last tail's section and still apply to the whole report, not
    // to that tail.
    run(definition() + QStringList{"COPIESPERPAGE, 2", "LOGO, 5, 5, logo.png, 20, 10"}, numbered(2));
    EXPECT_EQ(events.log, (QStringList{"start", "header", "line", "line", "lasttail"}));
    // Two bands of 148.5 mm add up to 297 mm, the height of an A4 sheet.
    EXPECT_NEAR(engine.CopyBandHeight, 148.5, 0.01);
    std::vector<double> titles, logos;
    for (const DrawItem& item : surface.sheets()[0].items) {
        if (item.text == "Fattura") titles.push_back(item.y);
        if (item.kind == DrawItem::Picture) logos.push_back(item.y);
    }
    ASSERT_EQ(titles.size(), 2u);
    ASSERT_EQ(logos.size(), 2u);
    EXPECT_NEAR(titles[1] - titles[0], engine.CopyBandHeight * k, 0.1);
    EXPECT_NEAR(logos[1] - logos[0], engine.CopyBandHeight * k, 0.1);
    int lines = 0;
    for (const DrawItem& item : surface.sheets()[0].items)
        lines += item.text == "riga 2" ? 1 : 0;
    // Body lines are copied like the head and the logo, so the second line is found once in each
    // band.
    EXPECT_EQ(lines, 2);
}

TEST_F(PrintRunTest, AHostModelIsPrintedWhenNoFileIsNamed) {
    // With no file name the engine keeps the model as the host built it, so the body below is
    // filled by hand and read is not called.
    engine.File.clear();
    auto& body = *engine.body();
    body.LinesStartY = 20;
    body.LinesEndY = 200;
    body.LineHeight = 5;
    // The field names the sub-total ST, which links it to the entry added on the next line: each
    // printed value of Desc is added there.
    body.Fields()->Add(10, 0, -1, -1, "Desc", QVariant(), 0, 0, "Arial", 10, 0, "ST", 0, "Desc");
    body.SubTotals()->Add("ST", "ST");
    // The head arrives as a reference to the shared pointer, so assigning a new object replaces
    // the one the engine prints; changing a copy of the pointer would have no effect.
    events.onStart = [](std::shared_ptr<Head>& h, std::shared_ptr<Tail>&) {
        // The handler puts a head of its own in place.
        h = std::make_shared<Head>();
        h->TextFields()->Add(10, 10, QStringLiteral("mia testata"), 0, 0, "Arial", 10, 0);
    };
    int n = 0;
    // The counter is held by reference so that the test can set it back before the second run.
    events.onBodyLine = [&n](Body& b, bool& noMore) {
        b.Fields()->find("Desc")->Value = QStringLiteral("2,50");
        noMore = ++n == 2;
    };
    engine.layOut(surface, events);
    // This model has no last tail of its own, so the final page ends with the ordinary tail event.
    EXPECT_EQ(events.log, (QStringList{"start", "header", "line", "line", "tail"}));
    EXPECT_TRUE(find(0, "mia testata"));
    // Two lines of "2,50", read with the comma as decimal sign, make 5.
    EXPECT_DOUBLE_EQ(engine.body()->SubTotals()->Item("ST")->Value, 5.0);
    // A second run starts the totals from zero.
    n = 0;
    engine.layOut(surface, events);
    EXPECT_DOUBLE_EQ(engine.body()->SubTotals()->Item("ST")->Value, 5.0);
}

// The control as a host sees it: messages, the preview window, the printer.
class ControlTest : public test::VistoraFixture {
protected:
    // The hooks stand in for the installed printers, the default one and the preparation of the
    // printer. The last records the chosen name and sends the output to a PDF in the temporary
    // folder, so an empty printedOn means that printing never got as far as a printer.
    void SetUp() override {
        pdf = dir.path() + QStringLiteral("/out.pdf");
        setPrinterHooks({[] { return QStringList{"Ufficio", "Cassa"}; }, [] { return QStringLiteral("Cassa"); },
                         [this](QPrinter& p, const QString& name) {
                             printedOn << name;
                             p.setOutputFormat(QPrinter::PdfFormat);
                             p.setOutputFileName(pdf);
                         }});
        // The chosen printer is static and outlives the control, so a name left by another test
        // would replace the default here.
        frmReport::PrinterDeviceName.clear();
        control.setFile(writeDefinition(definition()));
        connect();
    }
    void TearDown() override {
        // The print hook captures this fixture, so it has to go before the fixture does. The
        // preview window is shared in the same way and is deleted while the control still exists;
        // with no window open the delete does nothing.
        setPrinterHooks({});
        frmReport::PrinterDeviceName.clear();
        delete frmReport::current();
    }
    // The host side of most tests: one body line, then the end. The field is named "desc" although
    // the definition says "Desc", because fields are found without regard to case.
    void connect() {
        QObject::connect(&control, &VantuPreview::BeforePrintBodyLine, [this](Body& b, bool& noMore) {
            control.SetModuloStampa(QStringLiteral("riga"), QStringLiteral("desc"), &b);
            noMore = true;
        });
    }
    QString pdf;
    QStringList printedOn;
    VantuPreview control;
};

TEST_F(ControlTest, AMissingDefinitionIsReportedAndNothingHappens) {
    control.setFile(dataPath() + QStringLiteral("assente.mod"));
    bool raised = false;
    QObject::connect(&control, &VantuPreview::BeforePrintStart, [&raised] { raised = true; });
    bn::test::ScriptedMessages boxes;
    // The expected box and its answer must be set up before PrintReport, which shows the box while
    // it runs.
    boxes.expect(QStringLiteral("Errore 53: "), mb::OK);
    EXPECT_FALSE(control.PrintReport());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.endsWith(QStringLiteral(" - bnvReport in PrintReport")));
    EXPECT_EQ(boxes.shown()[0].buttons, mb::OKOnly);
    // The file is looked for before the host is told of a start, so a host does not prepare data
    // for a run that cannot happen.
    EXPECT_FALSE(raised);
    EXPECT_TRUE(printedOn.isEmpty());
}

TEST_F(ControlTest, ADefinitionCutInTheMiddleIsReportedOnceAndNothingIsPrinted) {
    QByteArray cut;
    for (const QString& line : definition())
        cut += line.toLatin1() + "\r\n";
    cut.truncate(cut.indexOf("RIGHE") + 9); // the copy stopped inside the body area's line
    control.setFile(writeFile(QStringLiteral("fattsco.mod"), cut));
    int events = 0;
    QObject::connect(&control, &VantuPreview::BeforePrintStart, [&events] { ++events; });
    QObject::connect(&control, &VantuPreview::BeforePrintHeader, [this, &events](Head& h) {
        ++events;
        control.SetModuloStampa(QStringLiteral("Fattura"), QStringLiteral("Titolo"), &h);
    });
    bn::test::ScriptedMessages boxes;
    boxes.expect(QStringLiteral("fattsco.mod"), mb::OK);
    EXPECT_FALSE(control.PrintReport());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("danneggiato alla riga 6"))) << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(boxes.shown()[0].buttons, mb::OKOnly);
    // The whole definition is read before the first event, so an error halfway through it leaves
    // the host untouched.
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(printedOn.isEmpty());
}

TEST_F(ControlTest, AnUnknownSubTotalIsReportedInsteadOfEscaping) {
    // The last value of the field names the sub-total Manca, which the definition does not
    // declare.
    control.setFile(writeDefinition({"-CORPO", "RIGHE, 30, 50, 5", "CAMPO, 10, 0, Desc, 0, 0, 0, Manca"}));
    bn::test::ScriptedMessages boxes;
    boxes.expect(QStringLiteral("Manca"), mb::OK);
    EXPECT_FALSE(control.PrintReport());
    EXPECT_TRUE(boxes.shown().at(0).text.contains(QStringLiteral("bnvReport in PrintReport")));
    EXPECT_TRUE(printedOn.isEmpty());
}

// Only a one-page run gives the exact number of boxes, as the handler is called again for each
// header.
TEST_F(ControlTest, SetModuloStampaAsksToRetryAFieldTheSectionLacks) {
    QObject::connect(&control, &VantuPreview::BeforePrintHeader, [this](Head& h) {
        control.SetModuloStampa(QStringLiteral("x"), QStringLiteral("NonEsiste"), &h);
        control.SetModuloStampa(QStringLiteral("x"), QStringLiteral("titolo"), nullptr);
        control.SetModuloStampa(QStringLiteral("Fattura"), QStringLiteral("TITOLO"), &h);
    });
    bn::test::ScriptedMessages boxes;
    // The missing field is tried, Yes tries it again, and No gives up: two boxes. The null section
    // asks once more and gets No. The last call finds Titolo despite the capitals and asks
    // nothing, which makes three in all.
    boxes.expect(QStringLiteral("errore n. 91 ("), mb::Yes).expect(QStringLiteral("); ritenta? "), mb::No);
    boxes.expect(QStringLiteral("errore n. 91 ("), mb::No);
    EXPECT_TRUE(control.PrintReport());
    ASSERT_EQ(boxes.shown().size(), 3);
    for (const SystemMessage& m : boxes.shown()) {
        EXPECT_EQ(m.title, QStringLiteral("Gestore report"));
        EXPECT_EQ(m.buttons, mb::YesNo);
    }
    EXPECT_EQ(control.Head()->Fields()->find("Titolo")->Value.toString(), "Fattura");
    EXPECT_EQ(printedOn, QStringList{"Cassa"}); // the run went on and printed
}

TEST_F(ControlTest, APrinterNameIsKeptForLaterRuns) {
    EXPECT_TRUE(control.PrintReport(QStringLiteral("Ufficio")));
    // The second call names no printer and still gets the first one's choice, because it is kept
    // in PrinterDeviceName.
    EXPECT_TRUE(control.PrintReport());
    EXPECT_EQ(printedOn, (QStringList{"Ufficio", "Ufficio"}));
    // A name that is not installed leaves the default.
    frmReport::PrinterDeviceName.clear();
    // Printer names, unlike field names, are compared with regard to case. The name was cleared
    // just before, so the result shows the default and not the earlier choice.
    EXPECT_TRUE(control.PrintReport(QStringLiteral("ufficio")));
    EXPECT_EQ(printedOn.last(), QStringLiteral("Cassa"));
}

TEST_F(ControlTest, ShowPreviewInTheDefinitionOpensThePreviewForLaterRunsToo) {
    control.setFile(writeDefinition(definition() << QStringLiteral("SHOWPREVIEW")));
    EXPECT_TRUE(control.PrintReport());
    ASSERT_TRUE(frmReport::current());
    EXPECT_TRUE(frmReport::current()->isVisible());
    EXPECT_TRUE(control.ShowPreview());
    // The second definition has no SHOWPREVIEW line. The preview opens all the same, because the
    // first one switched the control's property on and reading another file does not switch it
    // off.
    control.setFile(writeDefinition(definition(), QStringLiteral("altro.mod")));
    EXPECT_TRUE(control.PrintReport());
    EXPECT_TRUE(frmReport::current()->isVisible());
    EXPECT_TRUE(printedOn.isEmpty());
}

TEST_F(ControlTest, TheDrawingMethodsWorkBeforeAnyRun) {
    delete frmReport::current();
    QString text = QStringLiteral("abc def");
    // With no width between the two positions nothing is extracted and the text stays whole, so a
    // caller that loops until the text is empty must pass a real width. With enough room the line
    // is returned and removed from the text.
    EXPECT_EQ(control.EstraiRiga(text, 10, 10), "");
    EXPECT_EQ(text, "abc def");
    EXPECT_EQ(control.EstraiRiga(text, 0, 200), "abc def");
    EXPECT_EQ(text, "");
    control.sRect(1, 1, 5, 5, 1, 0, 0);
    control.sLogo(QStringLiteral("assente.png"), 1, 1, 5, 5);
}

TEST_F(ControlTest, PropertiesAreStoredUnderTheirKeysWithoutDefaults) {
    QVariantMap empty;
    control.ReadProperties(empty);
    EXPECT_EQ(control.DefaultFontName(), "Arial");
    EXPECT_EQ(control.DefaultFontSize(), 10);
    EXPECT_EQ(control.TextOnWindowColor(), 0xFFFFFF);
    QVariantMap written;
    // Only values that differ from their defaults are written, so an untouched control leaves the
    // map empty.
    control.WriteProperties(written);
    EXPECT_TRUE(written.isEmpty());

    QStringList changed;
    QObject::connect(&control, &VantuPreview::PropertyChanged, [&changed](const QString& n) { changed << n; });
    control.setTextOnWindowColor(0x102030);
    control.setLogoFile(QStringLiteral("  logo.bmp  "));
    control.WriteProperties(written);
    // The stored key is not spelled like the property, whose name in PropertyChanged is
    // TextOnWindowColor. Reading and writing must keep the key as it is, or values already saved
    // would not be found.
    EXPECT_EQ(written.value("TexOnWindowColor").toInt(), 0x102030);
    // The setter removes the spaces around the file name before storing it.
    EXPECT_EQ(written.value("LogoFile").toString(), "logo.bmp");
    EXPECT_EQ(changed, (QStringList{"TextOnWindowColor", "LogoFile"}));
}

} // namespace
} // namespace bn::vistora
