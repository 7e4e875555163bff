// The interface description of the export table, for development tools.
// It lives in the ELF section .quarvo_typelib of libQuarvo.so as the text
// format described in README.md; tools read it without loading the library:
//   objcopy -O binary --only-section=.quarvo_typelib libQuarvo.so typelib.txt

#define T "\t"

// clang-format off
__attribute__((section(".quarvo_typelib"), used)) static const char typelib[] =
    "QUARVO-TYPELIB" T "1\n"
    "library" T "Quarvo\n"
    "version" T "1.0\n"
    "lcid" T "0x409\n"
    "libid" T "{F1B9E401-F301-0000-0000-000000000001}\n"
    "helpstring" T "DLL extensions for libMySQL\n"
    "module" T "QuarvoFunctions" T "libQuarvo.so\n"
    "function" T "fnFetchRow" T "Q_fnFetchRow" T "void" T "static" T "stdcall" T "0" T "Fetch Rows\n"
    "param" T "sROutString" T "LPSTR" T "in,out\n"
    "function" T "fnFetchField" T "Q_fnFetchField" T "void" T "static" T "stdcall" T "0" T "Fetch Fields\n"
    "param" T "sFOutString" T "LPSTR" T "in,out\n"
    "function" T "fnConnect" T "Q_fnConecteaza" T "int" T "static" T "stdcall" T "0" T "Connect to the MySQL Server \n"
    "param" T "Host" T "LPSTR" T "in\n"
    "param" T "User" T "LPSTR" T "in\n"
    "param" T "Passwd" T "LPSTR" T "in\n"
    "param" T "port" T "int" T "in\n"
    "function" T "SendQuery" T "Q_TrimitQuery" T "int" T "static" T "stdcall" T "0" T "Send your Query.\n"
    "param" T "MyQuery" T "LPSTR" T "in\n"
    "function" T "fnCounter" T "Q_fnCounter" T "int" T "static" T "stdcall" T "0" T "Counter for row/field read\n"
    "param" T "NrR" T "int" T "in\n"
    "param" T "NrC" T "int" T "in\n"
    "function" T "fnNrFields" T "Q_fnNrFields" T "int" T "static" T "stdcall" T "0" T "Number of fields\n"
    "function" T "fnNrRows" T "Q_fnNrRows" T "int" T "static" T "stdcall" T "0" T "Number of rows\n"
    "function" T "fnClose" T "Q_fnClose" T "int" T "static" T "stdcall" T "0" T "Close\n"
    "function" T "FreeMe" T "Q_FreeMe" T "void" T "static" T "stdcall" T "0" T "Free the memmory\n"
    "function" T "MyPing" T "Q_MyPing" T "int" T "static" T "stdcall" T "0" T "He's alive ....or not !\n"
    "function" T "AffectedRows" T "Q_AffectedRows" T "long" T "static" T "stdcall" T "0" T "Don't heart me!\n"
    "function" T "fnFetchRowN" T "Q_fnFetchRowN" T "int" T "static" T "stdcall" T "0" T "Fetch Rows into a buffer of size bytes\n"
    "param" T "sROutString" T "LPSTR" T "in,out\n"
    "param" T "size" T "int" T "in\n"
    "function" T "fnFetchFieldN" T "Q_fnFetchFieldN" T "int" T "static" T "stdcall" T "0" T "Fetch Fields into a buffer of size bytes\n"
    "param" T "sFOutString" T "LPSTR" T "in,out\n"
    "param" T "size" T "int" T "in\n"
    "function" T "fnLastText" T "Q_fnLastText" T "int" T "static" T "stdcall" T "0" T "The text last fetched, again\n"
    "param" T "sTOutString" T "LPSTR" T "in,out\n"
    "param" T "size" T "int" T "in\n"
    "function" T "fnLastError" T "Q_fnLastError" T "int" T "static" T "stdcall" T "0" T "Why the last logon or query was refused\n"
    "param" T "sEOutString" T "LPSTR" T "in,out\n"
    "param" T "size" T "int" T "in\n"
    "function" T "fnLastErrorCode" T "Q_fnLastErrorCode" T "int" T "static" T "stdcall" T "0" T "The number of the last refusal\n"
    "function" T "fnLastKind" T "Q_fnLastKind" T "int" T "static" T "stdcall" T "0" T "What the last fetch wrote\n"
    "end\n";
// clang-format on
