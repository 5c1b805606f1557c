// cardimex-convert: converts vCard files to CSV, TXT, XLSX or XLS from the command line.
int main()
{
    return 2;
}
