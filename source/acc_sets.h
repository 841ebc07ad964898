// The six source recordsets, one per table of the earlier edition's
// database, each read only: the connect string, the table name, the bound
// columns in exchange order with the member receiving each, and the
// members' initial values. Every member is m_ followed by its column name.
#pragma once

#include <cstdint>

#include "db/recordset.h"
#include "framework/cstring.h"
#include "framework/win_types.h"
#include "source/data_source.h"
#include "source/rfx_date.h"

// Table "PPCorePITable": personal information, one row per person.
class CAccPISet : public CRecordset {
 public:
  explicit CAccPISet(CDatabase* pdb = nullptr);

  short m_PPNum;
  CString m_PPPIFirstName;
  CString m_PPPILastName;
  BOOL m_PPPIFemale;
  short m_PPPIAge;
  CString m_PPPISocSec;
  CString m_PPPIMedicareID;
  CString m_PPPIStreet;
  CString m_PPPICity;
  CString m_PPPIState;
  CString m_PPPIZip;
  CString m_PPPIHomePhone;
  CString m_PPPIWorkPhone;
  BOOL m_PPPIPregnant;
  BOOL m_PPPIBreastFeeding;
  TIMESTAMP_STRUCT m_PPLastAccessTime;
  TIMESTAMP_STRUCT m_PPPIDateOfBirth;

  CString GetDefaultConnect() override;
  CString GetDefaultSQL() override;
  void DoFieldExchange(CFieldExchange* pFX) override;
};

// Table "PPCorePHTable": contacts and phone numbers, any number per person.
class CAccPHSet : public CRecordset {
 public:
  explicit CAccPHSet(CDatabase* pdb = nullptr);

  short m_PPNum;
  std::int32_t m_PPPHNum;
  short m_PPPHTypeNum;
  CString m_PPPHType;
  CString m_PPPHName;
  CString m_PPPHClinic;
  CString m_PPPHStreet;
  CString m_PPPHCity;
  CString m_PPPHState;
  CString m_PPPHZip;
  CString m_PPPHWorkPhone;
  CString m_PPPHHomePhone;
  CString m_PPPHOccupation;
  CString m_PPPHPolicyNum;

  CString GetDefaultConnect() override;
  CString GetDefaultSQL() override;
  void DoFieldExchange(CFieldExchange* pFX) override;
};

// Table "PPCoreCHTable": condition history, any number per person.
class CAccCHSet : public CRecordset {
 public:
  explicit CAccCHSet(CDatabase* pdb = nullptr);

  short m_PPNum;
  std::int32_t m_PPCHNum;
  CString m_PPCHCondition;
  CString m_PPCHComment;
  TIMESTAMP_STRUCT m_PPCHStartDate;
  TIMESTAMP_STRUCT m_PPCHDiagDate;
  TIMESTAMP_STRUCT m_PPCHEndDate;

  CString GetDefaultConnect() override;
  CString GetDefaultSQL() override;
  void DoFieldExchange(CFieldExchange* pFX) override;
};

// Table "PPCoreDATable": drug allergies, any number per person.
class CAccDASet : public CRecordset {
 public:
  explicit CAccDASet(CDatabase* pdb = nullptr);

  short m_PPNum;
  std::int32_t m_PPDANum;
  CString m_PPDADrugCode;
  CString m_PPDADrugName;
  CString m_PPDAComment;

  CString GetDefaultConnect() override;
  CString GetDefaultSQL() override;
  void DoFieldExchange(CFieldExchange* pFX) override;
};

// Table "PPCoreMHTable": medication history, any number per person.
class CAccMHSet : public CRecordset {
 public:
  explicit CAccMHSet(CDatabase* pdb = nullptr);

  short m_PPNum;
  std::int32_t m_PPMHNum;
  CString m_PPMHDrugCode;
  BOOL m_PPMHNowTaking;
  CString m_PPMHComment;
  CString m_PPMHDrugName;
  TIMESTAMP_STRUCT m_PPMHStartedTaking;
  TIMESTAMP_STRUCT m_PPMHStoppedTaking;

  CString GetDefaultConnect() override;
  CString GetDefaultSQL() override;
  void DoFieldExchange(CFieldExchange* pFX) override;
};

// Table "PPCoreVHTable": vaccination history, any number per person.
class CAccVHSet : public CRecordset {
 public:
  explicit CAccVHSet(CDatabase* pdb = nullptr);

  short m_PPNum;
  std::int32_t m_PPVHNum;
  CString m_PPVHType;
  TIMESTAMP_STRUCT m_PPVHDateReceived;
  TIMESTAMP_STRUCT m_PPVHRenewalDate;

  CString GetDefaultConnect() override;
  CString GetDefaultSQL() override;
  void DoFieldExchange(CFieldExchange* pFX) override;
};
