/* Stands in for LibreOffice's soffice.exe in the Wine test: "converts" the workbook given last
   to .xls in the --outdir folder by copying its bytes, and writes the arguments it got to
   C:\LibreOffice\soffice-args.txt, so the test sees how the program called it. */
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    const char *outdir = NULL;
    for (int i = 1; i + 1 < argc; ++i)
        if (strcmp(argv[i], "--outdir") == 0)
            outdir = argv[i + 1];
    if (!outdir || argc < 2)
        return 2;
    const char *in = argv[argc - 1];
    const char *base = in;
    for (const char *p = in; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    char name[4096];
    const char *dot = strrchr(base, '.');
    snprintf(name, sizeof name, "%s\\%.*s.xls", outdir, (int)(dot ? dot - base : (long)strlen(base)), base);
    FILE *src = fopen(in, "rb");
    FILE *dst = fopen(name, "wb");
    if (!src || !dst)
        return 1;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, src)) > 0)
        if (fwrite(buf, 1, n, dst) != n)
            return 1;
    fclose(src);
    if (fclose(dst) != 0)
        return 1;
    FILE *log = fopen("C:\\LibreOffice\\soffice-args.txt", "w");
    if (log) {
        for (int i = 1; i < argc; ++i)
            fprintf(log, "%s\n", argv[i]);
        fclose(log);
    }
    return 0;
}
