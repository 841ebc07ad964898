-- The six tables of the earlier edition's database as SQLite makes them, one
-- schema for the demo (scripts/demo reads it before the rows of source.sql),
-- the tests and the benchmark (built into them as demo/source_tables.h), and
-- for a copy of the Access tables (see the README, "The source tables").
-- The types are those the SQLite ODBC driver reports as the column kinds the
-- converter reads: smallint -> SQL_SMALLINT (short), integer -> SQL_INTEGER
-- (long), bit -> SQL_BIT (yes/no), varchar(n) -> SQL_VARCHAR and text ->
-- SQL_LONGVARCHAR (text), date -> SQL_DATE and timestamp -> SQL_TIMESTAMP
-- (date). SQLite keeps a text whole whatever length its column declares.
CREATE TABLE PPCorePITable (
  PPNum smallint, PPPIFirstName varchar(255), PPPILastName varchar(255), PPPIFemale bit,
  PPPIAge smallint, PPPISocSec varchar(255), PPPIMedicareID varchar(255), PPPIStreet varchar(255),
  PPPICity varchar(255), PPPIState varchar(255), PPPIZip varchar(255), PPPIHomePhone varchar(255),
  PPPIWorkPhone varchar(255), PPPIPregnant bit, PPPIBreastFeeding bit, PPLastAccessTime timestamp,
  PPPIDateOfBirth date);
CREATE TABLE PPCorePHTable (
  PPNum smallint, PPPHNum integer, PPPHTypeNum smallint, PPPHType varchar(255), PPPHName varchar(255),
  PPPHClinic varchar(255), PPPHStreet varchar(255), PPPHCity varchar(255), PPPHState varchar(255),
  PPPHZip varchar(255), PPPHWorkPhone varchar(255), PPPHHomePhone varchar(255),
  PPPHOccupation varchar(255), PPPHPolicyNum varchar(255));
CREATE TABLE PPCoreCHTable (
  PPNum smallint, PPCHNum integer, PPCHCondition varchar(255), PPCHComment text, PPCHStartDate date,
  PPCHDiagDate date, PPCHEndDate date);
CREATE TABLE PPCoreDATable (
  PPNum smallint, PPDANum integer, PPDADrugCode varchar(255), PPDADrugName varchar(255), PPDAComment text);
CREATE TABLE PPCoreMHTable (
  PPNum smallint, PPMHNum integer, PPMHDrugCode varchar(255), PPMHNowTaking bit, PPMHComment text,
  PPMHDrugName varchar(255), PPMHStartedTaking date, PPMHStoppedTaking date);
CREATE TABLE PPCoreVHTable (
  PPNum smallint, PPVHNum integer, PPVHType varchar(255), PPVHDateReceived date, PPVHRenewalDate date);
