/* A host that embeds the interpreter and restarts it: each round initialises the
 * interpreter, runs the round's script (argv[1]) with ROUND bound to the round's number,
 * tries the same imports from a second interpreter alive beside the first, and finalizes.
 * Usage: restarting_host SCRIPT ROUNDS MODULE... ; exits non-zero at the first failure. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdio.h>
#include <stdlib.h>

static char* read_script(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) return NULL;
    if (fseek(file, 0, SEEK_END) != 0) {
        fclose(file);
        return NULL;
    }
    long size = ftell(file);
    char* text = size < 0 ? NULL : malloc((size_t)size + 1);
    if (text != NULL) {
        rewind(file);
        size_t got = fread(text, 1, (size_t)size, file);
        text[got] = '\0';
    }
    fclose(file);
    return text;
}

/* Each module, imported from a second interpreter while the first still runs, must fail
 * with ImportError; the second interpreter then ends and the first carries on. */
static int refused_in_second_interpreter(char** modules, int count) {
    PyThreadState* first = PyThreadState_Get();
    PyThreadState* second = Py_NewInterpreter();
    if (second == NULL) {
        PyThreadState_Swap(first);
        fprintf(stderr, "no second interpreter\n");
        return 0;
    }
    int refused = 1;
    for (int i = 0; i < count; ++i) {
        PyObject* module = PyImport_ImportModule(modules[i]);
        if (module != NULL) {
            Py_DECREF(module);
            fprintf(stderr, "%s loaded in a second interpreter\n", modules[i]);
            refused = 0;
        } else if (!PyErr_ExceptionMatches(PyExc_ImportError)) {
            PyErr_Print();
            refused = 0;
        } else {
            PyErr_Clear();
            printf("round second interpreter: %s refused\n", modules[i]);
        }
    }
    Py_EndInterpreter(second);
    PyThreadState_Swap(first);
    return refused;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s SCRIPT ROUNDS MODULE...\n", argv[0]);
        return 2;
    }
    char* script = read_script(argv[1]);
    if (script == NULL) {
        perror(argv[1]);
        return 2;
    }
    const int rounds = atoi(argv[2]);
    int status = 0;
    for (int round = 1; round <= rounds && status == 0; ++round) {
        Py_Initialize();
        PyObject* main_module = PyImport_AddModule("__main__");
        PyObject* globals = main_module == NULL ? NULL : PyModule_GetDict(main_module);
        PyObject* number = PyLong_FromLong(round);
        if (globals == NULL || number == NULL || PyDict_SetItemString(globals, "ROUND", number) < 0) {
            PyErr_Print();
            status = 1;
        }
        Py_XDECREF(number);
        if (status == 0 && PyRun_SimpleString(script) != 0) status = 1;
        if (status == 0 && !refused_in_second_interpreter(argv + 3, argc - 3)) status = 1;
        fflush(stdout);
        if (Py_FinalizeEx() < 0) status = 1;
        printf("round %d finalized\n", round);
        fflush(stdout);
    }
    free(script);
    return status;
}
