-- The demo shop that scripts/run loads into the database its first start
-- creates: store 001, a food and household shop in Milan that issues
-- e-invoices. Statements end with ";" at the end of a line; @TRUE and
-- @FALSE are written as each engine stores flags.

-- The store record: the seller of the e-invoice.
INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, RIGAMARCHIO, Indirizzo, CAP, CITTA, PARTITAIVA, Telefono, Email,
    SITOWEB, RIGALIBERA, NomeCatMer1, NomeCatMer2, FIDELITYGENERALE, PuntiEuro, EuroPunti, AZ_FEABIL,
    AZ_SEDEINDIRIZZO, AZ_SEDECAP, AZ_SEDECOMUNE, AZ_SEDEPROVINCIA, AZ_PROVINCIAREA, AZ_NUMEROREA,
    AZ_CAPITALESOC, AZ_SOCIOUNICO, AZ_LIQUIDAZIONE, AZ_REGIMEFISCALE, AZ_PEC, AZ_CF, N_CHIUSURA)
VALUES ('001', 'Bottega Banconova S.r.l.', 'Alimentari e casalinghi', 'Via Roma 10', '20121', 'Milano',
    '02456789011', '02 1234567', 'info@bottegabanconova.it', 'www.bottegabanconova.it',
    'Grazie e arrivederci', 'Categoria', 'Sottocategoria', @FALSE, 0, 0, @TRUE,
    'Via Roma 10', '20121', 'Milano', 'MI', 'MI', '1234567',
    10000, '0', '0', 'RF01', 'bottegabanconova@pec.it', '02456789011', 0);

-- VAT codes: the four rates and an exempt code with its nature.
INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA, IV_NATURA) VALUES
    (22, 'IVA 22%', 22, NULL),
    (10, 'IVA 10%', 10, NULL),
    (5, 'IVA 5%', 5, NULL),
    (4, 'IVA 4%', 4, NULL),
    (90, 'Esente art. 10 DPR 633/72', 0, 'N4');

-- The register's departments (keys 0 to 7 of the sales screen), each with
-- its VAT rate and the department number on the register.
INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES
    (0, 'ALIMENTARI', 10, 10, 1),
    (1, 'PANE', 4, 4, 2),
    (2, 'CASALINGHI', 22, 22, 3),
    (3, 'BEVANDE', 22, 22, 4),
    (4, 'ORTOFRUTTA', 4, 4, 5),
    (5, 'PIANTE AROMATICHE', 5, 5, 6),
    (6, 'ABBIGLIAMENTO', 22, 22, 7),
    (7, 'SERVIZI ESENTI', 90, 0, 8);

-- Payment types: the keys 0 to 5 of the sales screen. 0 is cash; 3 takes a
-- return voucher, which is not cash: an RT register books it on a total of
-- its own (3); 5 is a sale on credit, due in 30 days. 9999 is the change
-- given back: with its row the takings count it in the drawer, on the cash
-- line. The prepaid card (9990) comes with the database.
INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_IN_CASSA, TOT_GIORNI, TOT_PAGATO, TOT_MPFE) VALUES
    (0, 'CONTANTI', 'CONTANTE', @TRUE, 0, @TRUE, 'MP01'),
    (1, 'BANCOMAT', 'BANCOMAT', @FALSE, 0, @TRUE, 'MP08'),
    (2, 'CARTA DI CREDITO', 'CARTACREDITO', @FALSE, 0, @TRUE, 'MP08'),
    (3, 'BUONO DI RESO', 'T3', @FALSE, 0, @TRUE, 'MP01'),
    (4, 'ASSEGNI', 'ASSEGNI', @TRUE, 0, @TRUE, 'MP02'),
    (5, 'CREDITO', 'CREDITO', @FALSE, 30, @FALSE, 'MP05'),
    (9999, 'RESTO', 'CONTANTE', @TRUE, 0, @TRUE, 'MP01');

-- Meal vouchers, taken at the meal-voucher key.
INSERT INTO BUONIPASTO (BP_CODICE, BP_DESCRIZIONE, BP_IMPORTO, BP_SCONTO, BP_ORDINE) VALUES
    (1, 'TICKET 8,00', 8, 0, 1),
    (2, 'TICKET 5,29', 5.29, 0, 2);

-- Variants: sizes and colours.
INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES ('S', 'Small'), ('M', 'Medium'), ('L', 'Large');
INSERT INTO SPEC2 (SP2_ID, SP2_DESCRIZIONE) VALUES ('BI', 'Bianco'), ('NE', 'Nero');

-- Customers and the supplier.
INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_INDIRIZZO, CF_CAP, CF_CITTA, CF_PROVINCIA,
    CF_NAZIONE, CF_TELEFONO, CF_EMAIL, CF_CF_PIVA, CF_CODFISC, CF_SESSO, CF_ISCLI, CF_ISFOR,
    CF_CONSENSOPRIVACY, CF_IDUNI, CF_FATELE, CF_RESFISC, CF_PEC) VALUES
    ('001', 'C0001', 'Trattoria Da Gino S.r.l.', '', 'Via Garibaldi 15', '20121', 'Milano', 'MI', 'IT',
     '02 7654321', 'info@trattoriadagino.it', '03123456786', '03123456786', 'A', @TRUE, @FALSE, @TRUE,
     'W7YVJK9', @TRUE, 'IT', 'amministrazione@pec.trattoriadagino.it'),
    ('001', 'C0002', 'Bianchi', 'Laura', 'Corso Buenos Aires 40', '20124', 'Milano', 'MI', 'IT',
     '333 1234567', 'laura.bianchi@example.it', '', 'BNCLRA85M52F205I', 'F', @TRUE, @FALSE, @TRUE,
     '0000000', @FALSE, 'IT', NULL),
    ('001', 'F0001', 'Pastificio Molisano S.p.A.', '', 'Via dei Mulini 3', '86100', 'Campobasso', 'CB', 'IT',
     '0874 123456', 'ordini@pastificiomolisano.it', '01987654322', '01987654322', 'A', @FALSE, @TRUE, @TRUE,
     NULL, @FALSE, 'IT', NULL);

-- Articles: code, main barcode (EAN-13), description, short description,
-- department, VAT code, cost, price (VAT included), sale unit.
INSERT INTO ARTICOLI (AR_CODICE, AR_BARCODE, AR_DESCRIZIONE, AR_DESBREVE, AR_REPARTO, AR_CODIVA, AR_COSTO,
    AR_PREZZO, AR_UDM_ACQ, AR_UDM_VEN, AR_UDM_REL, AR_FORNITORE, AR_CF_CODPV, AR_ISSERVICE, AR_HASDB,
    AR_CODPROMO) VALUES
    ('PASTA', '8001234000011', 'Spaghetti di semola 500 g', 'SPAGHETTI 500G', 0, 10, 0.55, 1.29, 'pz', 'pz', 1, 'F0001', '001', @FALSE, @FALSE, 0),
    ('RISO', '8001234000028', 'Riso Carnaroli 1 kg', 'RISO CARNAROLI', 0, 10, 1.60, 3.49, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('PASSATA', '8001234000035', 'Passata di pomodoro 700 g', 'PASSATA 700G', 0, 10, 0.50, 1.19, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('BISCOTTI', '8001234000042', 'Biscotti frollini 350 g', 'BISCOTTI', 0, 10, 0.95, 2.19, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('UOVA', '8001234000059', 'Uova fresche (6 pezzi)', 'UOVA X6', 0, 10, 1.20, 2.39, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('CRUDO', '8001234000066', 'Prosciutto crudo (al kg)', 'PROSCIUTTO CRUDO', 0, 10, 14.00, 24.90, 'kg', 'kg', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('PANE', '8001234000073', 'Pane casereccio 500 g', 'PANE CASERECCIO', 1, 4, 0.90, 2.10, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('GRISSINI', '8001234000080', 'Grissini torinesi 250 g', 'GRISSINI', 1, 4, 0.80, 1.80, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('MELE', '8001234000097', 'Mele Golden 1 kg', 'MELE GOLDEN 1KG', 4, 4, 1.10, 2.49, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('POMODORI', '8001234000103', 'Pomodori ciliegino 500 g', 'POMODORI CILIEG.', 4, 4, 0.90, 1.99, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('BASILICO', '8001234000110', 'Basilico in vaso', 'BASILICO', 5, 5, 0.60, 1.50, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('ACQUA', '8001234000127', 'Acqua minerale naturale 1,5 l', 'ACQUA NATURALE', 3, 22, 0.15, 0.39, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('CAFFE', '8001234000134', 'Caffè macinato 250 g', 'CAFFE 250G', 3, 22, 1.70, 3.29, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('VINO', '8001234000141', 'Vino rosso Chianti DOCG 0,75 l', 'CHIANTI DOCG', 3, 22, 3.80, 7.90, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('PENTOLA', '8001234000158', 'Pentola in acciaio inox 24 cm', 'PENTOLA INOX 24', 2, 22, 9.50, 19.90, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('MESTOLO', '8001234000165', 'Mestolo in legno', 'MESTOLO LEGNO', 2, 22, 0.90, 2.50, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('DETERSIVO', '8001234000172', 'Detersivo piatti 1 l', 'DETERSIVO PIATTI', 2, 22, 0.80, 1.89, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('SPUGNE', '8001234000189', 'Spugne abrasive (3 pezzi)', 'SPUGNE X3', 2, 22, 0.45, 1.20, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('TSHIRT', '8001234000196', 'T-shirt in cotone', 'T-SHIRT COTONE', 6, 22, 4.50, 12.90, 'pz', 'pz', 1, NULL, NULL, @FALSE, @FALSE, 0),
    ('CORSO', '8001234000202', 'Corso di cucina (una lezione)', 'CORSO DI CUCINA', 7, 90, 0, 35.00, 'pz', 'pz', 1, NULL, NULL, @TRUE, @FALSE, 0);

-- The T-shirt's sizes and colours, and a barcode for each variant.
INSERT INTO ARTSPEC1 (AS1_CODART, AS1_SPEC1) VALUES ('TSHIRT', 'S'), ('TSHIRT', 'M'), ('TSHIRT', 'L');
INSERT INTO ARTSPEC2 (AS2_CODART, AS2_SPEC2) VALUES ('TSHIRT', 'BI'), ('TSHIRT', 'NE');
INSERT INTO BARCODE (BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA) VALUES
    ('8001234000219', 'TSHIRT', 'S', 'BI', 1),
    ('8001234000226', 'TSHIRT', 'M', 'BI', 1),
    ('8001234000233', 'TSHIRT', 'L', 'BI', 1),
    ('8001234000240', 'TSHIRT', 'S', 'NE', 1),
    ('8001234000257', 'TSHIRT', 'M', 'NE', 1),
    ('8001234000264', 'TSHIRT', 'L', 'NE', 1);

-- Stock of the store's warehouse 0 (the service has none).
INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, MG_Q_IMP, MG_Q_ORD,
    MG_C_MED, MG_C_ULTIMO, MG_SC_MIN) VALUES
    ('001', 0, 'PASTA', '', '', 120, 0, 0, 0.55, 0.55, 20),
    ('001', 0, 'RISO', '', '', 40, 0, 0, 1.60, 1.60, 10),
    ('001', 0, 'PASSATA', '', '', 60, 0, 0, 0.50, 0.50, 10),
    ('001', 0, 'BISCOTTI', '', '', 30, 0, 0, 0.95, 0.95, 5),
    ('001', 0, 'UOVA', '', '', 24, 0, 0, 1.20, 1.20, 6),
    ('001', 0, 'CRUDO', '', '', 8.5, 0, 0, 14.00, 14.00, 2),
    ('001', 0, 'PANE', '', '', 20, 0, 0, 0.90, 0.90, 5),
    ('001', 0, 'GRISSINI', '', '', 25, 0, 0, 0.80, 0.80, 5),
    ('001', 0, 'MELE', '', '', 30, 0, 0, 1.10, 1.10, 5),
    ('001', 0, 'POMODORI', '', '', 30, 0, 0, 0.90, 0.90, 5),
    ('001', 0, 'BASILICO', '', '', 12, 0, 0, 0.60, 0.60, 3),
    ('001', 0, 'ACQUA', '', '', 144, 0, 0, 0.15, 0.15, 24),
    ('001', 0, 'CAFFE', '', '', 36, 0, 0, 1.70, 1.70, 6),
    ('001', 0, 'VINO', '', '', 18, 0, 0, 3.80, 3.80, 6),
    ('001', 0, 'PENTOLA', '', '', 6, 0, 0, 9.50, 9.50, 2),
    ('001', 0, 'MESTOLO', '', '', 15, 0, 0, 0.90, 0.90, 3),
    ('001', 0, 'DETERSIVO', '', '', 24, 0, 0, 0.80, 0.80, 6),
    ('001', 0, 'SPUGNE', '', '', 30, 0, 0, 0.45, 0.45, 6),
    ('001', 0, 'TSHIRT', 'S', 'BI', 5, 0, 0, 4.50, 4.50, 1),
    ('001', 0, 'TSHIRT', 'M', 'BI', 8, 0, 0, 4.50, 4.50, 1),
    ('001', 0, 'TSHIRT', 'L', 'BI', 5, 0, 0, 4.50, 4.50, 1),
    ('001', 0, 'TSHIRT', 'S', 'NE', 5, 0, 0, 4.50, 4.50, 1),
    ('001', 0, 'TSHIRT', 'M', 'NE', 8, 0, 0, 4.50, 4.50, 1),
    ('001', 0, 'TSHIRT', 'L', 'NE', 5, 0, 0, 4.50, 4.50, 1);

-- The opening stock comes with its documents, as an inventory leaves them: a
-- reset with no stock to take away and a count loading the stock above, one
-- row a variant at its average cost. The reports that rebuild the stock from
-- the movements (stock at a date, movement history) then find it.
INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_DATORA, TV_TIPODOC, TV_NUMDOC, TV_SC_ASS, TV_LETDOC, TV_DATDOC,
    TV_CAUSALE, TV_DESCAU, TV_PAGAMENTO, TV_SPEDIZIONE, TV_ASPETTO, TV_COLLI, TV_OPERATORE, TV_TOTMERCE,
    TV_SPESETRASPORTO, TV_SCONTOCASSA, TV_TOTALEDOCUMENTO, TV_UMOD) VALUES
    ('001', CURRENT_TIMESTAMP, 'I', 0, -1, '', @INTDATE(CURRENT_TIMESTAMP), 'AI', 'Azzeramento per inventario',
     '', '', '', 0, '', 0, 0, 0, 0, CURRENT_TIMESTAMP),
    ('001', CURRENT_TIMESTAMP, 'I', 0, -1, '', @INTDATE(CURRENT_TIMESTAMP), 'CI', 'Carico da inventario',
     '', '', '', 0, '', 0, 0, 0, 0, CURRENT_TIMESTAMP);
INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_DESCBREVE,
    RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_SCONTO, RV_SCPERC, RV_TOTSCO, RV_TIPO, RV_REPARTO,
    RV_CODIVA, RV_CODPROMO, RV_PUNTIRIGA, RV_UDM, RV_UMOD, RV_DB)
SELECT '001', T.TV_ID, 100 * ROW_NUMBER() OVER (ORDER BY M.MG_CODART, M.MG_SPECIF1, M.MG_SPECIF2), M.MG_CODART,
    M.MG_SPECIF1, M.MG_SPECIF2, A.AR_DESBREVE, A.AR_DESCRIZIONE, M.MG_Q_ESI, M.MG_C_MED, A.AR_PREZZO, 0, 1, 0,
    'A', A.AR_REPARTO, A.AR_CODIVA, 0, 0, A.AR_UDM_VEN, CURRENT_TIMESTAMP, '0'
FROM MAGAZZINO M INNER JOIN ARTICOLI A ON A.AR_CODICE = M.MG_CODART
    CROSS JOIN MOVIMENTI_TESTATE T
WHERE M.MG_CODPV = '001' AND M.MG_NUMMAG = 0 AND T.TV_CODPV = '001' AND T.TV_CAUSALE = 'CI';
