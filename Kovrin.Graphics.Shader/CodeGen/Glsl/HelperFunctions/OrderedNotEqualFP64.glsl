bool Helper_OrderedNotEqual(double a, double b)
{
    return a < b || a > b;
}
