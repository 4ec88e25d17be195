-- The demo restaurant that scripts/run loads, after the demo shop of
-- negozio.sql, into the database its first start creates when it is asked
-- for the restaurant (BN_DEMO=ristorante): the menu by categories, the
-- kitchen and bar printers the categories send their dishes to, and a few
-- tables already open. Restaurant mode itself is the data folder's
-- banconova.ini ([PARAMETRI] ristorazione=1), which scripts/run writes.
-- Statements end with ";" at the end of a line; @TRUE and @FALSE are
-- written as each engine stores flags.

-- The service printers. On a machine where no printer of that name is
-- installed a ticket goes to the preview, as every other print does.
INSERT INTO PRINTERS (PR_DESCRIZIONE, PR_TYPE, PR_COMPORT, PR_COM_DRIVER, PR_COM_PARMS) VALUES
    ('Cucina', 'W', 0, 'CUCINA', ''),
    ('Bar', 'W', 0, 'BAR', '');

-- The menu's categories, each bound to the printer of its tickets: the
-- dishes to the kitchen, the drinks to the bar.
INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE, CM1_PR_NUM) VALUES
    ('ANT', 'Antipasti', (SELECT PR_CODICE FROM PRINTERS WHERE PR_DESCRIZIONE='Cucina')),
    ('PRI', 'Primi', (SELECT PR_CODICE FROM PRINTERS WHERE PR_DESCRIZIONE='Cucina')),
    ('SEC', 'Secondi', (SELECT PR_CODICE FROM PRINTERS WHERE PR_DESCRIZIONE='Cucina')),
    ('DOL', 'Dolci', (SELECT PR_CODICE FROM PRINTERS WHERE PR_DESCRIZIONE='Cucina')),
    ('BEV', 'Bevande', (SELECT PR_CODICE FROM PRINTERS WHERE PR_DESCRIZIONE='Bar'));

-- The dishes: prices VAT included, the food on department 0 (VAT 10 %),
-- the drinks on department 3 (VAT 22 %). A dish is a service: it has no
-- stock.
INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_CATMER1, AR_REPARTO, AR_CODIVA, AR_COSTO,
    AR_PREZZO, AR_UDM_ACQ, AR_UDM_VEN, AR_UDM_REL, AR_ISSERVICE, AR_HASDB, AR_CODPROMO) VALUES
    ('BRUSCHETTA', 'Bruschetta al pomodoro', 'BRUSCHETTA', 'ANT', 0, 10, 1.20, 6.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('TAGLIERE', 'Tagliere di salumi e formaggi', 'TAGLIERE', 'ANT', 0, 10, 4.50, 14.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('CAPRESE', 'Caprese di bufala', 'CAPRESE', 'ANT', 0, 10, 3.00, 10.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('VITELLOTONNATO', 'Vitello tonnato', 'VITELLO TONNATO', 'ANT', 0, 10, 3.50, 11.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('CARBONARA', 'Spaghetti alla carbonara', 'CARBONARA', 'PRI', 0, 10, 2.50, 11.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('AMATRICIANA', 'Bucatini all''amatriciana', 'AMATRICIANA', 'PRI', 0, 10, 2.50, 11.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('RISOTTO', 'Risotto alla milanese', 'RISOTTO MILANESE', 'PRI', 0, 10, 3.00, 13.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('LASAGNE', 'Lasagne alla bolognese', 'LASAGNE', 'PRI', 0, 10, 2.80, 12.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('GNOCCHI', 'Gnocchi al pesto', 'GNOCCHI PESTO', 'PRI', 0, 10, 2.20, 10.50, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('COTOLETTA', 'Cotoletta alla milanese', 'COTOLETTA', 'SEC', 0, 10, 5.00, 18.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('TAGLIATA', 'Tagliata di manzo alla rucola', 'TAGLIATA', 'SEC', 0, 10, 7.00, 22.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('OSSOBUCO', 'Ossobuco con polenta', 'OSSOBUCO', 'SEC', 0, 10, 6.50, 20.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('ORATA', 'Orata al forno con patate', 'ORATA AL FORNO', 'SEC', 0, 10, 6.00, 19.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('TIRAMISU', 'Tiramisù', 'TIRAMISU', 'DOL', 0, 10, 1.50, 6.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('PANNACOTTA', 'Panna cotta ai frutti di bosco', 'PANNA COTTA', 'DOL', 0, 10, 1.20, 5.50, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('CANNOLO', 'Cannolo siciliano', 'CANNOLO', 'DOL', 0, 10, 1.40, 5.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('SORBETTO', 'Sorbetto al limone', 'SORBETTO', 'DOL', 0, 10, 1.00, 4.50, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('ACQUATAVOLA', 'Acqua minerale 0,75 l', 'ACQUA 0,75', 'BEV', 3, 22, 0.30, 2.50, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('VINOCASA', 'Vino rosso della casa 0,5 l', 'VINO CASA 0,5', 'BEV', 3, 22, 2.00, 9.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('BARBERA', 'Barbera d''Alba DOC 0,75 l', 'BARBERA D''ALBA', 'BEV', 3, 22, 7.00, 24.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('BIRRA', 'Birra alla spina 0,4 l', 'BIRRA 0,4', 'BEV', 3, 22, 1.20, 5.00, 'pz', 'pz', 1, @TRUE, @FALSE, 0),
    ('ESPRESSO', 'Caffè espresso', 'ESPRESSO', 'BEV', 3, 22, 0.25, 1.50, 'pz', 'pz', 1, @TRUE, @FALSE, 0);

-- Tables already open, as the tables window stores them: table 2 with its
-- first course ordered, table 7 with the starters sent to the kitchen and
-- the first courses waiting, table 12 with its pre-bill printed, table 35
-- (on the second page) with drinks only. Table 5 is free.
INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_LETDOC, TV_TAVOLO, TV_STATO, TV_DATORA, TV_DATDOC,
    TV_NUMDOC, TV_SC_ASS, TV_CAUSALE, TV_DESCAU, TV_COLLI, TV_TOTMERCE, TV_SPESETRASPORTO, TV_SCONTOCASSA,
    TV_TOTALEDOCUMENTO, TV_CODIVA0, TV_DESIVA0, TV_ALIVA0, TV_TOTAL0, TV_TOTIVA0, TV_CODIVA1, TV_DESIVA1,
    TV_ALIVA1, TV_TOTAL1, TV_TOTIVA1, TV_UMOD) VALUES
    ('001', 'V', 'T', '002', NULL, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, -1, -1, 'VE', 'Vendita', 0,
     28.50, 0, 0, 28.50, 10, 'IVA 10%', 10, 23.50, 2.14, 22, 'IVA 22%', 22, 5.00, 0.90, CURRENT_TIMESTAMP),
    ('001', 'V', 'T', '007', NULL, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, -1, -1, 'VE', 'Vendita', 0,
     61.00, 0, 0, 61.00, 10, 'IVA 10%', 10, 52.00, 4.73, 22, 'IVA 22%', 22, 9.00, 1.62, CURRENT_TIMESTAMP),
    ('001', 'V', 'T', '012', 'P', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, -1, -1, 'VE', 'Vendita', 0,
     43.50, 0, 0, 43.50, 10, 'IVA 10%', 10, 41.00, 3.73, 22, 'IVA 22%', 22, 2.50, 0.45, CURRENT_TIMESTAMP),
    ('001', 'V', 'T', '035', NULL, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, -1, -1, 'VE', 'Vendita', 0,
     13.00, 0, 0, 13.00, 22, 'IVA 22%', 22, 13.00, 2.34, NULL, NULL, NULL, NULL, NULL, CURRENT_TIMESTAMP);

-- Their orders: a course header row ("PORTATA" and its number, department
-- -1) above each course's dishes; RV_CODPROMO -1 marks what went to the
-- kitchen.
INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, RV_DESCBREVE,
    RV_DESCRIZIONE, RV_PREZZO, RV_SCONTO, RV_SCPERC, RV_TOTSCO, RV_PUNTIRIGA, RV_PREZZOLIS, RV_SPECIF1,
    RV_SPECIF2, RV_REPARTO, RV_CODIVA, RV_CODPROMO, RV_COSTO, RV_UDM, RV_DB, RV_UMOD)
SELECT '001', TV_ID, r.riga, r.tipo, r.codice, r.quantita, r.breve, r.descrizione, r.prezzo, 0, 0,
    r.prezzo * r.quantita, 0, r.prezzo, '', '', r.reparto, r.iva, r.inviata, r.costo, 'pz', @FALSE,
    CURRENT_TIMESTAMP
FROM MOVIMENTI_TESTATE INNER JOIN (
    SELECT '002' AS tavolo, 100 AS riga, 'P' AS tipo, '' AS codice, 0 AS quantita, 'PORTATA 1' AS breve,
        'PORTATA 1' AS descrizione, 0 AS prezzo, -1 AS reparto, -1 AS iva, 0 AS inviata, 0 AS costo
    UNION ALL SELECT '002', 200, 'A', 'RISOTTO', 1, 'RISOTTO MILANESE', 'Risotto alla milanese', 13.00, 0, 10, 0, 3.00
    UNION ALL SELECT '002', 300, 'A', 'GNOCCHI', 1, 'GNOCCHI PESTO', 'Gnocchi al pesto', 10.50, 0, 10, 0, 2.20
    UNION ALL SELECT '002', 400, 'A', 'BIRRA', 1, 'BIRRA 0,4', 'Birra alla spina 0,4 l', 5.00, 3, 22, 0, 1.20
    UNION ALL SELECT '007', 100, 'P', '', 0, 'PORTATA 1', 'PORTATA 1', 0, -1, -1, -1, 0
    UNION ALL SELECT '007', 200, 'A', 'TAGLIERE', 1, 'TAGLIERE', 'Tagliere di salumi e formaggi', 14.00, 0, 10, -1, 4.50
    UNION ALL SELECT '007', 300, 'A', 'VINOCASA', 1, 'VINO CASA 0,5', 'Vino rosso della casa 0,5 l', 9.00, 3, 22, -1, 2.00
    UNION ALL SELECT '007', 400, 'P', '', 0, 'PORTATA 2', 'PORTATA 2', 0, -1, -1, 0, 0
    UNION ALL SELECT '007', 500, 'A', 'OSSOBUCO', 1, 'OSSOBUCO', 'Ossobuco con polenta', 20.00, 0, 10, 0, 6.50
    UNION ALL SELECT '007', 600, 'A', 'COTOLETTA', 1, 'COTOLETTA', 'Cotoletta alla milanese', 18.00, 0, 10, 0, 5.00
    UNION ALL SELECT '012', 100, 'P', '', 0, 'PORTATA 1', 'PORTATA 1', 0, -1, -1, -1, 0
    UNION ALL SELECT '012', 200, 'A', 'LASAGNE', 2, 'LASAGNE', 'Lasagne alla bolognese', 12.00, 0, 10, -1, 2.80
    UNION ALL SELECT '012', 300, 'A', 'ACQUATAVOLA', 1, 'ACQUA 0,75', 'Acqua minerale 0,75 l', 2.50, 3, 22, -1, 0.30
    UNION ALL SELECT '012', 400, 'P', '', 0, 'PORTATA 2', 'PORTATA 2', 0, -1, -1, -1, 0
    UNION ALL SELECT '012', 500, 'A', 'TIRAMISU', 1, 'TIRAMISU', 'Tiramisù', 6.00, 0, 10, -1, 1.50
    UNION ALL SELECT '012', 600, 'A', 'PANNACOTTA', 2, 'PANNA COTTA', 'Panna cotta ai frutti di bosco', 5.50, 0, 10, -1, 1.20
    UNION ALL SELECT '035', 100, 'P', '', 0, 'PORTATA 1', 'PORTATA 1', 0, -1, -1, 0, 0
    UNION ALL SELECT '035', 200, 'A', 'BIRRA', 2, 'BIRRA 0,4', 'Birra alla spina 0,4 l', 5.00, 3, 22, 0, 1.20
    UNION ALL SELECT '035', 300, 'A', 'ESPRESSO', 2, 'ESPRESSO', 'Caffè espresso', 1.50, 3, 22, 0, 0.25
) r ON r.tavolo = TV_TAVOLO
WHERE TV_CODPV = '001' AND TV_TIPODOC = 'V' AND TV_LETDOC = 'T';
