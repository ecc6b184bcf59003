/* plugin_identity.h: who the plug-in says it is, to hosts and in the DLL's version resource.
 * Plain preprocessor text, so that the resource compiler reads the same lines as C++. */
#ifndef CUXSUM_PLUGIN_IDENTITY_H
#define CUXSUM_PLUGIN_IDENTITY_H

#define CUXSUM_PLUGIN_GUID_TEXT "7E3D9B42-58C1-4F0A-B26D-C94A1E5F03D7"
#define CUXSUM_PLUGIN_NAME "14CUX Vantrell Checksum Plug-in 2.0"
#define CUXSUM_PLUGIN_DESCRIPTION "14CUX Checksum Plug-In based on Anselm Kory's example DLL"
#define CUXSUM_PLUGIN_AUTHOR "Dorian Valecki"
/* What Windows shows as the DLL's file description. */
#define CUXSUM_PLUGIN_FILE_DESCRIPTION "14CUX ROM image checksum plug-in"

#endif
