// The ODBC C API on Windows, as far as the program calls it: the types,
// constants and functions of odbc32.dll the database layer and the source
// tables use, declared from the ODBC 3 interface (the system's own headers
// would bring <windows.h>, whose names clash with the framework's). The
// calls use the system's calling convention and its sizes: SQLLEN and
// SQLULEN are 64 bits wide in a 64-bit program, SQLINTEGER is a long.
#pragma once

#include <cstdint>

extern "C" {

#if defined(_WIN64)
#define TELVANE_ODBC_CALL
#else
// In a 32-bit program the called function removes its own arguments from the stack, so a
// declaration without __stdcall would leave the stack unbalanced after every call.
#define TELVANE_ODBC_CALL __stdcall
#endif

using SQLCHAR = unsigned char;
using SQLSCHAR = signed char;
using SQLSMALLINT = short;
using SQLUSMALLINT = unsigned short;
using SQLINTEGER = long;
using SQLUINTEGER = unsigned long;
using SQLBIGINT = long long;
using SQLUBIGINT = unsigned long long;
#if defined(_WIN64)
using SQLLEN = long long;
using SQLULEN = unsigned long long;
#else
using SQLLEN = long;
using SQLULEN = unsigned long;
#endif
using SQLPOINTER = void*;
using SQLRETURN = SQLSMALLINT;
using SQLHANDLE = void*;
using SQLHENV = SQLHANDLE;
using SQLHDBC = SQLHANDLE;
using SQLHSTMT = SQLHANDLE;
using SQLHWND = void*;

// The driver fills or reads this memory directly, so the order and widths of the fields are fixed:
// six 16-bit fields take bytes 0 to 11, and the 32-bit fraction follows at byte 12, 16 bytes in
// all.
struct tagTIMESTAMP_STRUCT {
  SQLSMALLINT year;
  SQLUSMALLINT month;
  SQLUSMALLINT day;
  SQLUSMALLINT hour;
  SQLUSMALLINT minute;
  SQLUSMALLINT second;
  // Counted in billionths of a second, so half a second is 500000000, not 5 or 500.
  SQLUINTEGER fraction;
};
using TIMESTAMP_STRUCT = tagTIMESTAMP_STRUCT;

// InputHandle is the parent of the new handle: nothing for an environment, the environment for a
// connection, the connection for a statement. Handles are therefore made in that order and freed
// in the reverse one.
SQLRETURN TELVANE_ODBC_CALL SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle,
                                           SQLHANDLE* OutputHandle);
// A connection has to be disconnected with SQLDisconnect before its handle can be freed.
SQLRETURN TELVANE_ODBC_CALL SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle);
// The ODBC version has to be set here before the first connection handle is allocated. An integer
// attribute travels in the pointer argument itself, not in memory it points to.
SQLRETURN TELVANE_ODBC_CALL SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute,
                                          SQLPOINTER Value, SQLINTEGER StringLength);
SQLRETURN TELVANE_ODBC_CALL SQLSetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute,
                                              SQLPOINTER Value, SQLINTEGER StringLength);
SQLRETURN TELVANE_ODBC_CALL SQLGetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute,
                                              SQLPOINTER Value, SQLINTEGER BufferLength,
                                              SQLINTEGER* StringLength);
SQLRETURN TELVANE_ODBC_CALL SQLSetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute,
                                           SQLPOINTER Value, SQLINTEGER StringLength);
SQLRETURN TELVANE_ODBC_CALL SQLDriverConnect(SQLHDBC ConnectionHandle, SQLHWND WindowHandle,
                                             SQLCHAR* InConnectionString, SQLSMALLINT StringLength1,
                                             SQLCHAR* OutConnectionString, SQLSMALLINT BufferLength,
                                             SQLSMALLINT* StringLength2Ptr,
                                             SQLUSMALLINT DriverCompletion);
SQLRETURN TELVANE_ODBC_CALL SQLDisconnect(SQLHDBC ConnectionHandle);
SQLRETURN TELVANE_ODBC_CALL SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType,
                                       SQLPOINTER InfoValue, SQLSMALLINT BufferLength,
                                       SQLSMALLINT* StringLength);
// Under ODBC 3 behaviour an UPDATE or DELETE that touches no row returns SQL_NO_DATA, which
// SQL_SUCCEEDED does not count as success.
SQLRETURN TELVANE_ODBC_CALL SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText,
                                          SQLINTEGER TextLength);
SQLRETURN TELVANE_ODBC_CALL SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount);
// Columns count from 1. NameLength receives the full length of the name even when the buffer was
// too short, so comparing it with BufferLength reveals a cut name.
SQLRETURN TELVANE_ODBC_CALL SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                           SQLCHAR* ColumnName, SQLSMALLINT BufferLength,
                                           SQLSMALLINT* NameLength, SQLSMALLINT* DataType,
                                           SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits,
                                           SQLSMALLINT* Nullable);
// Binding only records the addresses; the driver writes to them at each later SQLFetch. Both the
// buffer and the indicator must stay in place until the column is unbound or the statement is
// freed.
SQLRETURN TELVANE_ODBC_CALL SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                       SQLSMALLINT TargetType, SQLPOINTER TargetValue,
                                       SQLLEN BufferLength, SQLLEN* StrLen_or_Ind);
// The value and its indicator are read when the statement runs, not here, so both must still be
// alive and hold the wanted data at that time.
SQLRETURN TELVANE_ODBC_CALL SQLBindParameter(SQLHSTMT StatementHandle, SQLUSMALLINT ParameterNumber,
                                             SQLSMALLINT InputOutputType, SQLSMALLINT ValueType,
                                             SQLSMALLINT ParameterType, SQLULEN ColumnSize,
                                             SQLSMALLINT DecimalDigits,
                                             SQLPOINTER ParameterValuePtr, SQLLEN BufferLength,
                                             SQLLEN* StrLen_or_IndPtr);
SQLRETURN TELVANE_ODBC_CALL SQLSetParam(SQLHSTMT StatementHandle, SQLUSMALLINT ParameterNumber,
                                        SQLSMALLINT ValueType, SQLSMALLINT ParameterType,
                                        SQLULEN LengthPrecision, SQLSMALLINT ParameterScale,
                                        SQLPOINTER ParameterValue, SQLLEN* StrLen_or_Ind);
SQLRETURN TELVANE_ODBC_CALL SQLFetch(SQLHSTMT StatementHandle);
// A long value can be read in pieces by calling again for the same column. With a BufferLength of
// 5, each SQL_C_CHAR piece holds at most 4 characters and a terminating NUL; the indicator gives
// the length still left before the call, or SQL_NO_TOTAL.
SQLRETURN TELVANE_ODBC_CALL SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                       SQLSMALLINT TargetType, SQLPOINTER TargetValue,
                                       SQLLEN BufferLength, SQLLEN* StrLen_or_Ind);
SQLRETURN TELVANE_ODBC_CALL SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option);
// Records count from 1; a caller raises RecNumber until SQL_NO_DATA comes back. A further ODBC
// call on the same handle can discard the records, so they are read right after the failure.
SQLRETURN TELVANE_ODBC_CALL SQLGetDiagRec(SQLSMALLINT HandleType, SQLHANDLE Handle,
                                          SQLSMALLINT RecNumber, SQLCHAR* Sqlstate,
                                          SQLINTEGER* NativeError, SQLCHAR* MessageText,
                                          SQLSMALLINT BufferLength, SQLSMALLINT* TextLength);

}  // extern "C"

// Return codes.
#define SQL_SUCCESS 0
#define SQL_SUCCESS_WITH_INFO 1
#define SQL_STILL_EXECUTING 2
#define SQL_NEED_DATA 99
#define SQL_NO_DATA 100
#define SQL_ERROR (-1)
#define SQL_INVALID_HANDLE (-2)
// Clearing the lowest bit maps 0 and 1 to 0 and leaves every other code nonzero: 100 stays 100,
// and -1 becomes -2.
#define SQL_SUCCEEDED(rc) (((rc) & (~1)) == 0)

// Handles.
#define SQL_HANDLE_ENV 1
#define SQL_HANDLE_DBC 2
#define SQL_HANDLE_STMT 3
#define SQL_NULL_HANDLE nullptr
#define SQL_NULL_HENV nullptr
#define SQL_NULL_HDBC nullptr
#define SQL_NULL_HSTMT nullptr

// Lengths and indicators.
#define SQL_NULL_DATA (-1)
#define SQL_NTS (-3)
#define SQL_NO_TOTAL (-4)
// The terminating NUL is not counted, so a buffer for the state needs 6 bytes.
#define SQL_SQLSTATE_SIZE 5
#define SQL_MAX_MESSAGE_LENGTH 512

// SQL data types.
#define SQL_UNKNOWN_TYPE 0
#define SQL_CHAR 1
#define SQL_NUMERIC 2
#define SQL_DECIMAL 3
#define SQL_INTEGER 4
#define SQL_SMALLINT 5
#define SQL_FLOAT 6
#define SQL_REAL 7
#define SQL_DOUBLE 8
#define SQL_DATE 9
#define SQL_TIME 10
#define SQL_TIMESTAMP 11
#define SQL_VARCHAR 12
// Codes 91 to 93 are the ODBC 3 names of the types ODBC 2 reports as 9 to 11. Which set arrives
// depends on the version the environment declares, so the two must not be mixed up.
#define SQL_TYPE_DATE 91
#define SQL_TYPE_TIME 92
#define SQL_TYPE_TIMESTAMP 93
#define SQL_LONGVARCHAR (-1)
#define SQL_BINARY (-2)
#define SQL_VARBINARY (-3)
#define SQL_LONGVARBINARY (-4)
#define SQL_BIGINT (-5)
#define SQL_TINYINT (-6)
#define SQL_BIT (-7)
#define SQL_WCHAR (-8)
#define SQL_WVARCHAR (-9)
#define SQL_WLONGVARCHAR (-10)

// C data types.
#define SQL_C_CHAR SQL_CHAR
#define SQL_C_LONG SQL_INTEGER
#define SQL_C_SHORT SQL_SMALLINT
#define SQL_C_BIT SQL_BIT
#define SQL_C_TIMESTAMP SQL_TIMESTAMP
// The offset of -20 marks the signed C form of the type: -5 - 20 gives -25.
#define SQL_C_SBIGINT (SQL_BIGINT - 20)

// Nullability, parameter direction, statement options.
#define SQL_NO_NULLS 0
#define SQL_NULLABLE 1
#define SQL_NULLABLE_UNKNOWN 2
#define SQL_PARAM_INPUT 1
#define SQL_CLOSE 0
// Frees the statement handle itself, while the other three options leave the handle usable.
#define SQL_DROP 1
#define SQL_UNBIND 2
#define SQL_RESET_PARAMS 3

// Attributes and information.
#define SQL_ATTR_ODBC_VERSION 200
#define SQL_OV_ODBC2 2UL
#define SQL_OV_ODBC3 3UL
#define SQL_ATTR_ACCESS_MODE 101
#define SQL_MODE_READ_WRITE 0UL
#define SQL_MODE_READ_ONLY 1UL
#define SQL_ATTR_QUERY_TIMEOUT 0
#define SQL_IDENTIFIER_QUOTE_CHAR 29
#define SQL_GETDATA_EXTENSIONS 81
// One bit of the SQL_GETDATA_EXTENSIONS mask, to be tested with & and not with ==. When it is set,
// SQLGetData may also be called for bound columns.
#define SQL_GD_BOUND 0x00000008UL
#define SQL_DRIVER_NOPROMPT 0
#define SQL_DRIVER_COMPLETE 1
