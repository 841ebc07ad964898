-- The demo source: a handful of persons that between them use every table,
-- every contact kind, NULL dates and flags, a birth year after 1999, accented
-- names and a comment too long for the new edition. The tables are made by
-- tables.sql, which comes first: sqlite3 source.db < tables.sql, then this.

INSERT INTO PPCorePITable VALUES
  (1, 'Margaret', 'Holloway', 1, 71, '123-45-6789', '123456789A', '14 Birch Lane',
   'Springfield', 'IL', '62704', '217-555-0142', '217-555-0199', 0, 0,
   '1996-03-02 10:15:00', '1925-07-03 00:00:00'),
  (2, 'José', 'Núñez', 0, 44, '987-65-4321', NULL, '3 Calle Real', 'Santa Fe', 'NM',
   '87501', '505-555-0110', NULL, NULL, NULL, NULL, '1952-11-30 00:00:00'),
  (3, 'Ava', 'Holloway', 1, 0, NULL, NULL, '14 Birch Lane', 'Springfield', 'IL',
   '62704', '217-555-0142', NULL, 0, 1, NULL, '2001-05-14 00:00:00'),
  (5, 'Émile', 'Zöllner', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
   NULL, NULL, NULL, NULL),
  (-2, 'Dana', 'Brooks', 1, 29, '555-12-3456', '555123456B', '88 Harbor Road',
   'Portland', 'ME', '04101', '207-555-0180', '207-555-0181', 1, 0,
   '1996-01-09 08:00:00', '1967-02-21 00:00:00');

INSERT INTO PPCorePHTable VALUES
  (1, 1, 0, 'Medical Practitioner', 'Dr. Alan Price', 'Lakeside Clinic', '200 Main St',
   'Springfield', 'IL', '62701', '217-555-0100', NULL, 'Cardiology', 'See every 6 months'),
  (1, 2, 1, 'Emergency Contact', 'Ruth Holloway', 'Daughter', '9 Elm Court', 'Decatur',
   'IL', '62521', '217-555-0300', '217-555-0301', 'Call after 6 pm', 'Has a key'),
  (1, 3, 2, 'Insurance Info', 'Prairie Mutual', 'Margaret Holloway', 'PO Box 77',
   'Chicago', 'IL', '60601', '800-555-0123', NULL, 'Medigap Plan F', 'PM-448812'),
  (2, 4, 0, 'Medical Practitioner', 'Dra. Lucía Ortega', 'Clínica del Sol', NULL,
   'Santa Fe', 'NM', '87505', '505-555-0150', NULL, 'Family medicine', NULL),
  (-2, 5, 1, 'Emergency Contact', 'Sam Brooks', 'Husband', NULL, NULL, NULL, NULL,
   '207-555-0190', NULL, NULL, NULL);

INSERT INTO PPCoreCHTable VALUES
  (1, 1, 'Hypertension', 'Controlled with medication since the late eighties.',
   '1988-04-01 00:00:00', '1988-04-12 00:00:00', NULL),
  (1, 2, 'Angina', 'Stable. Chest pain on exertion, relieved by rest and nitroglycerin spray. Stress test in 1994 was normal apart from mild ST depression at peak exercise; cardiologist advised to keep walking daily and report any pain at rest at once.',
   '1993-09-15 00:00:00', '1993-10-01 00:00:00', NULL),
  (1, 3, 'Cataract', NULL, '1990-01-01 00:00:00', NULL, '1991-06-30 00:00:00'),
  (3, 4, 'Asthma', 'Mild, worse in spring.', '2003-03-01 00:00:00', '2003-04-10 00:00:00', NULL),
  (-2, 5, 'Migraine', NULL, NULL, NULL, NULL);

INSERT INTO PPCoreDATable VALUES
  (1, 1, 'PCN', 'Penicillin', 'Hives within an hour.'),
  (2, 2, 'SULF', 'Sulfamethoxazole', NULL),
  (-2, 3, NULL, 'codeine', 'Nausea.');

INSERT INTO PPCoreMHTable VALUES
  (1, 1, 'ATN50', 1, 'Once a day in the morning.', 'Atenolol 50 mg',
   '1988-04-12 00:00:00', NULL),
  (1, 2, 'NTG', 1, 'As needed for chest pain.', 'Nitroglycerin spray',
   '1993-10-01 00:00:00', NULL),
  (3, 3, NULL, 0, NULL, 'Albuterol inhaler', '2003-04-10 00:00:00', '2004-01-31 00:00:00'),
  (2, 4, 'IBU', 0, 'For back pain.', 'Ibuprofen 400 mg', NULL, NULL);

INSERT INTO PPCoreVHTable VALUES
  (1, 1, 'Influenza', '1995-10-20 00:00:00', '1996-10-20 00:00:00'),
  (1, 2, 'Tetanus booster', '1990-05-02 00:00:00', '2000-05-02 00:00:00'),
  (3, 3, 'Measles, mumps, rubella', '2002-05-20 00:00:00', NULL),
  (-2, 4, 'Hepatitis B', NULL, NULL);
