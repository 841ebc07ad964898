/*
 * Binds the rows of six tables to members through the MFC recordset pattern. Each constructor sets
 * its numbers, flags and dates to zero and declares how many columns it binds. GetDefaultConnect
 * and GetDefaultSQL name the source and the table. DoFieldExchange then runs once per operation
 * rather than once per row: the same list of RFX calls binds the columns and, after a fetch, fixes
 * up the members. A column added or removed therefore changes the list, the member and m_nFields
 * together.
 */
#include "source/acc_sets.h"

namespace {

// Year, month and day 0: a date member that no fetch has filled yet.
void ClearDate(TIMESTAMP_STRUCT& value) { value = TIMESTAMP_STRUCT{}; }

}  // namespace

CAccPISet::CAccPISet(CDatabase* pdb)
    : CRecordset(pdb),
      m_PPNum(0),
      m_PPPIFemale(FALSE),
      m_PPPIAge(0),
      m_PPPIPregnant(FALSE),
      m_PPPIBreastFeeding(FALSE) {
  // Given no meaningful value: nothing reads it before a fetch fills it.
  ClearDate(m_PPLastAccessTime);
  // All zeros is also what RFX_Date leaves for a text it cannot read, whereas a NULL or empty
  // column gives the pseudo-null date instead.
  ClearDate(m_PPPIDateOfBirth);
  // Must equal the number of RFX calls in DoFieldExchange, here 17: as in MFC, the recordset sizes
  // its per-field flags and lengths by it.
  m_nFields = 17;
}

CString CAccPISet::GetDefaultConnect() { return CString(kSourceConnect); }

// A bare table name, not a SELECT: by the MFC convention the column list is built from the names
// in the RFX calls.
CString CAccPISet::GetDefaultSQL() { return CString("PPCorePITable"); }

void CAccPISet::DoFieldExchange(CFieldExchange* pFX) {
  // Has to come before the RFX calls, which do nothing while the field type is not one they serve.
  pFX->SetFieldType(CFieldExchange::outputColumn);
  // The member is a short, so a person's number above 32767 does not fit it.
  RFX_Int(pFX, "PPNum", m_PPNum);
  RFX_Text(pFX, "PPPIFirstName", m_PPPIFirstName, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPILastName", m_PPPILastName, 255, SQL_VARCHAR);
  RFX_Bool(pFX, "PPPIFemale", m_PPPIFemale);
  RFX_Int(pFX, "PPPIAge", m_PPPIAge);
  RFX_Text(pFX, "PPPISocSec", m_PPPISocSec, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPIMedicareID", m_PPPIMedicareID, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPIStreet", m_PPPIStreet, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPICity", m_PPPICity, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPIState", m_PPPIState, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPIZip", m_PPPIZip, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPIHomePhone", m_PPPIHomePhone, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPIWorkPhone", m_PPPIWorkPhone, 255, SQL_VARCHAR);
  RFX_Bool(pFX, "PPPIPregnant", m_PPPIPregnant);
  RFX_Bool(pFX, "PPPIBreastFeeding", m_PPPIBreastFeeding);
  // The sixteenth call, so field 16 here and ordinal 15 in a field info search; moving a call
  // renumbers the fields after it.
  RFX_Date(pFX, "PPLastAccessTime", m_PPLastAccessTime);
  RFX_Date(pFX, "PPPIDateOfBirth", m_PPPIDateOfBirth);
}

// The CString members start empty on their own; only the numbers would be indeterminate without
// these initializers.
CAccPHSet::CAccPHSet(CDatabase* pdb) : CRecordset(pdb), m_PPNum(0), m_PPPHNum(0), m_PPPHTypeNum(0) {
  m_nFields = 14;
}

CString CAccPHSet::GetDefaultConnect() { return CString(kSourceConnect); }

CString CAccPHSet::GetDefaultSQL() { return CString("PPCorePHTable"); }

void CAccPHSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  RFX_Int(pFX, "PPNum", m_PPNum);
  // A 32-bit member, unlike the two short numbers around it, hence RFX_Long.
  RFX_Long(pFX, "PPPHNum", m_PPPHNum);
  RFX_Int(pFX, "PPPHTypeNum", m_PPPHTypeNum);
  RFX_Text(pFX, "PPPHType", m_PPPHType, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPHName", m_PPPHName, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPHClinic", m_PPPHClinic, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPHStreet", m_PPPHStreet, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPHCity", m_PPPHCity, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPHState", m_PPPHState, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPHZip", m_PPPHZip, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPHWorkPhone", m_PPPHWorkPhone, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPHHomePhone", m_PPPHHomePhone, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPHOccupation", m_PPPHOccupation, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPPHPolicyNum", m_PPPHPolicyNum, 255, SQL_VARCHAR);
}

CAccCHSet::CAccCHSet(CDatabase* pdb) : CRecordset(pdb), m_PPNum(0), m_PPCHNum(0) {
  ClearDate(m_PPCHStartDate);
  ClearDate(m_PPCHDiagDate);
  ClearDate(m_PPCHEndDate);
  m_nFields = 7;
}

CString CAccCHSet::GetDefaultConnect() { return CString(kSourceConnect); }

CString CAccCHSet::GetDefaultSQL() { return CString("PPCoreCHTable"); }

void CAccCHSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  RFX_Int(pFX, "PPNum", m_PPNum);
  RFX_Long(pFX, "PPCHNum", m_PPCHNum);
  RFX_Text(pFX, "PPCHCondition", m_PPCHCondition, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPCHComment", m_PPCHComment, 255, SQL_VARCHAR);
  // A text "1998-02-30" fails here, as February 1998 has 28 days: the member becomes all zeros and
  // the field's facts keep the text, marked kUnreadable.
  RFX_Date(pFX, "PPCHStartDate", m_PPCHStartDate);
  RFX_Date(pFX, "PPCHDiagDate", m_PPCHDiagDate);
  RFX_Date(pFX, "PPCHEndDate", m_PPCHEndDate);
}

CAccDASet::CAccDASet(CDatabase* pdb) : CRecordset(pdb), m_PPNum(0), m_PPDANum(0) { m_nFields = 5; }

CString CAccDASet::GetDefaultConnect() { return CString(kSourceConnect); }

CString CAccDASet::GetDefaultSQL() { return CString("PPCoreDATable"); }

void CAccDASet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  RFX_Int(pFX, "PPNum", m_PPNum);
  RFX_Long(pFX, "PPDANum", m_PPDANum);
  RFX_Text(pFX, "PPDADrugCode", m_PPDADrugCode, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPDADrugName", m_PPDADrugName, 255, SQL_VARCHAR);
  RFX_Text(pFX, "PPDAComment", m_PPDAComment, 255, SQL_VARCHAR);
}

CAccMHSet::CAccMHSet(CDatabase* pdb)
    : CRecordset(pdb), m_PPNum(0), m_PPMHNum(0), m_PPMHNowTaking(FALSE) {
  ClearDate(m_PPMHStartedTaking);
  ClearDate(m_PPMHStoppedTaking);
  m_nFields = 8;
}

CString CAccMHSet::GetDefaultConnect() { return CString(kSourceConnect); }

CString CAccMHSet::GetDefaultSQL() { return CString("PPCoreMHTable"); }

void CAccMHSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  RFX_Int(pFX, "PPNum", m_PPNum);
  RFX_Long(pFX, "PPMHNum", m_PPMHNum);
  RFX_Text(pFX, "PPMHDrugCode", m_PPMHDrugCode, 255, SQL_VARCHAR);
  RFX_Bool(pFX, "PPMHNowTaking", m_PPMHNowTaking);
  RFX_Text(pFX, "PPMHComment", m_PPMHComment, 255, SQL_VARCHAR);
  // The name follows the comment here, unlike in CAccDASet; the order of the calls sets the field
  // numbers, so the two lists are not interchangeable.
  RFX_Text(pFX, "PPMHDrugName", m_PPMHDrugName, 255, SQL_VARCHAR);
  // A text of "14:30" alone leaves year, month and day 0 with hour 14 and minute 30, marked
  // kTimeOnly, so a nonzero member is not proof of a date.
  RFX_Date(pFX, "PPMHStartedTaking", m_PPMHStartedTaking);
  RFX_Date(pFX, "PPMHStoppedTaking", m_PPMHStoppedTaking);
}

CAccVHSet::CAccVHSet(CDatabase* pdb) : CRecordset(pdb), m_PPNum(0), m_PPVHNum(0) {
  ClearDate(m_PPVHDateReceived);
  ClearDate(m_PPVHRenewalDate);
  m_nFields = 5;
}

CString CAccVHSet::GetDefaultConnect() { return CString(kSourceConnect); }

CString CAccVHSet::GetDefaultSQL() { return CString("PPCoreVHTable"); }

void CAccVHSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  RFX_Int(pFX, "PPNum", m_PPNum);
  RFX_Long(pFX, "PPVHNum", m_PPVHNum);
  RFX_Text(pFX, "PPVHType", m_PPVHType, 255, SQL_VARCHAR);
  // A text "2001-03-04 10:15:30.5" gives a fraction of 500000000, since RFX_Date pads the digits
  // to nine.
  RFX_Date(pFX, "PPVHDateReceived", m_PPVHDateReceived);
  RFX_Date(pFX, "PPVHRenewalDate", m_PPVHRenewalDate);
}
